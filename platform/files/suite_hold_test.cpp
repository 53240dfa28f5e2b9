// The suite's hold between stations: another process holding it keeps this one out and
// says which job it runs; once it dies the hold is free and says which job did not finish.
// The hold belongs to the name: a file deleted, renamed or replaced under its holder is
// taken back, and never lets a second station in.
#include "platform/files/suite_hold.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/files/errors.h"
#include "platform/files/test_process.h"
#include "platform/runtime/test_support.h"

namespace files {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const SuiteJob kHere{"conversion", "aqui", "13/12/2026 a las 10:00AM"};

class SuiteHoldTest : public testing::Test {
 protected:
  const runtime::test::TestFolder folder_;
  const std::string path_ = folder_.In("RECONVER.LCK");
};

TEST_F(SuiteHoldTest, AnotherStationsHoldKeepsThisOneOutUntilItDiesAndItsJobStaysRecorded) {
  SuiteHold hold;
  SuiteJob found;
  {
    // An ASCII name: a Windows program's arguments come through the ANSI code page.
    test::TestProcess other(FILES_TEST_HELPER, {"suite-hold", path_, "respaldo"});
    ASSERT_EQ(other.ReadLine(), "held");
    EXPECT_EQ(hold.Take(path_, kHere, &found), kFileLocked);
    EXPECT_FALSE(hold.held());
    EXPECT_EQ(found, (SuiteJob{"respaldo", "otra", "12/12/2026 a las 07:05AM"}));
    other.Kill();
    other.Wait();
  }
  ASSERT_EQ(hold.Take(path_, kHere, &found), kNoError);
  EXPECT_EQ(found.job, "respaldo");  // its holder died before it finished

  // A shorter job written over a longer one leaves nothing of the longer behind.
  ASSERT_EQ(hold.Announce({"b", "c", "d"}), kNoError);
  SuiteHold second;
  EXPECT_EQ(second.Take(path_, kHere, &found), kFileLocked);
  EXPECT_EQ(found, (SuiteJob{"b", "c", "d"}));
  ASSERT_EQ(hold.Record({}), kNoError);
  hold.Release();
  ASSERT_EQ(second.Take(path_, kHere, &found), kNoError);
  EXPECT_EQ(found.job, "");
}

// A job that runs but has not recorded itself (it is asking its questions) leaves nothing
// unfinished when its holder dies; what was left unfinished before stays so.
TEST_F(SuiteHoldTest, AJobThatNeverRecordedItselfLeavesWhatWasThereBefore) {
  SuiteHold hold;
  SuiteJob found;
  ASSERT_EQ(hold.Take(path_, kHere, &found), kNoError);
  ASSERT_EQ(hold.Record({"restauracion", "aqui", "ayer"}), kNoError);
  hold.Release();
  ASSERT_EQ(hold.Take(path_, {"respaldo", "aqui", "hoy"}, &found), kNoError);
  EXPECT_EQ(found.job, "restauracion");
  hold.Release();  // as a holder that died at its question
  ASSERT_EQ(hold.Take(path_, kHere, &found), kNoError);
  EXPECT_EQ(found, (SuiteJob{"restauracion", "aqui", "ayer"}));
}

TEST_F(SuiteHoldTest, OneProcessHoldsItOnlyOnce) {
  SuiteHold first, second;
  SuiteJob found;
  ASSERT_EQ(first.Take(path_, kHere, &found), kNoError);
  EXPECT_EQ(second.Take(path_, kHere, &found), kFileLocked);
  first.Release();
  EXPECT_EQ(second.Take(path_, kHere, &found), kNoError);
}

// Another station holds the suite for a backup; its file is deleted, renamed, or replaced
// by an empty file or by a copy of itself (where the system lets that be done to a file
// open there). This station presses at once and again after a moment: it is refused each
// time with the backup, the holder keeps its hold, and the file at the name says what it
// said.
TEST_F(SuiteHoldTest, AFileDeletedRenamedOrReplacedUnderItsHolderLetsNobodyIn) {
  struct Case {
    const char* name;
    void (*change)(const fs::path& path);
  };
  const Case cases[] = {
      {"deleted",
       [](const fs::path& path) {
         std::error_code refused;
         fs::remove(path, refused);
       }},
      {"renamed",
       [](const fs::path& path) {
         std::error_code refused;
         fs::rename(path, path.string() + ".viejo", refused);
       }},
      {"replaced by an empty file",
       [](const fs::path& path) {
         std::error_code refused;
         if (fs::remove(path, refused)) runtime::test::WriteWholeFile(path, "");
       }},
      {"replaced by a copy",
       [](const fs::path& path) {
         const fs::path copy = path.string() + ".copia";
         std::error_code refused;
         fs::copy_file(path, copy, fs::copy_options::overwrite_existing, refused);
         fs::rename(copy, path, refused);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestProcess other(FILES_TEST_HELPER, {"suite-hold", path_, "respaldo"});
    ASSERT_EQ(other.ReadLine(), "held");
    c.change(path_);
    for (const auto pause : {0ms, 500ms}) {
      std::this_thread::sleep_for(pause);
      SuiteHold hold;
      SuiteJob found;
      EXPECT_EQ(hold.Take(path_, kHere, &found), kFileLocked);
      EXPECT_EQ(found.job, "respaldo");
    }
    SuiteHold look;
    SuiteJob found;
    EXPECT_EQ(look.Take(path_, {}, &found), kFileLocked);
    other.Kill();
    other.Wait();
    ASSERT_EQ(look.Take(path_, {}, &found), kNoError);
    EXPECT_EQ(found.job, "respaldo");  // the holder's record came back with its name
  }
}

// A holder that cannot take its name back, since another station keeps the file there,
// has lost the hold within a few seconds.
TEST_F(SuiteHoldTest, AHolderWhoseNameAnotherKeepsHasLostTheHold) {
  SuiteHold hold;
  SuiteJob found;
  ASSERT_EQ(hold.Take(path_, kHere, &found), kNoError);
  EXPECT_TRUE(hold.Kept());
  std::error_code refused;
  fs::remove(path_, refused);
  if (refused) {
    // A system that keeps an open file from being deleted keeps the hold too.
    EXPECT_TRUE(fs::exists(path_));
    return;
  }
  SuiteHold other;  // only looking: it neither waits nor gives way
  ASSERT_EQ(other.Take(path_, {}, &found), kNoError);
  for (int i = 0; i < 50 && hold.Kept(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(hold.Kept());
}

}  // namespace
}  // namespace files
