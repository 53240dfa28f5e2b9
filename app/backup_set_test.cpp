// The promotion of a staged backup, cut short at each of its steps by an Env that fails
// there: either the previous complete backup or the new one can be found at every step,
// and the next RollForward puts the new one in place.
#include "app/backup_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files/errors.h"
#include "platform/runtime/fault_env.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/test_support.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using runtime::test::FaultEnv;
using runtime::test::ReadWholeFile;
using runtime::test::WriteWholeFile;

constexpr const char* kOldDate = "05/03/2026 14:07";
constexpr const char* kNewDate = "11/12/2026 10:35";

// A backup folder (with an accent in its path) holding a complete backup of one file per
// area, "viejo <area>", and a staged backup of the same files, "nuevo <area>".
class BackupSetTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* area : kAreaFolders) {
      fs::create_directories(runtime::PathOf(runtime::JoinPath(folder_, area)));
      fs::create_directories(runtime::PathOf(set_.StagedArea(area)));
      WriteWholeFile(runtime::PathOf(runtime::JoinPath(runtime::JoinPath(folder_, area), "A.VQF")),
                     std::string("viejo ") + area);
      WriteWholeFile(runtime::PathOf(runtime::JoinPath(set_.StagedArea(area), "A.VQF")),
                     std::string("nuevo ") + area);
    }
    WriteWholeFile(runtime::PathOf(runtime::JoinPath(folder_, kCompletionMark)),
                   std::string(kOldDate) + "\r\n");
  }

  // "viejo" or "nuevo" when every area holds that backup's copy, else "mezcla".
  std::string InPlace() const {
    std::string found;
    for (const char* area : kAreaFolders) {
      const std::string copy = ReadWholeFile(
          runtime::PathOf(runtime::JoinPath(runtime::JoinPath(folder_, area), "A.VQF")));
      const std::string which = copy.substr(0, copy.find(' '));
      if (copy != which + " " + area || (!found.empty() && found != which)) return "mezcla";
      found = which;
    }
    return found;
  }

  const runtime::test::TestFolder test_folder_;
  const std::string folder_ = test_folder_.In("Copias año");
  BackupSet set_{folder_};
};

TEST_F(BackupSetTest, CompleteBackupIsPromotedWithItsDateAndTheStagingFolderGoes) {
  ASSERT_EQ(set_.CompleteDate(), kOldDate);
  std::string detail;
  ASSERT_EQ(set_.MarkComplete(kNewDate, &detail), files::kNoError) << detail;
  EXPECT_EQ(set_.CompleteDate(), std::nullopt);  // until it is in place
  ASSERT_EQ(set_.RollForward(&detail), files::kNoError) << detail;
  EXPECT_EQ(InPlace(), "nuevo");
  EXPECT_EQ(set_.CompleteDate(), kNewDate);
  EXPECT_EQ(DateWords(*set_.CompleteDate()), "del 11/12/2026 a las 10:35");
  EXPECT_FALSE(fs::exists(runtime::PathOf(set_.Staging())));
  EXPECT_EQ(set_.RollForward(&detail), files::kNoError);  // nothing left to do
  EXPECT_EQ(InPlace(), "nuevo");
}

// A mark of another shape (not one this program wrote) gives no words.
TEST(DateWordsTest, OnlyTheMarksShapeIsPutInWords) {
  EXPECT_EQ(DateWords("05/03/2026 14:07"), "del 05/03/2026 a las 14:07");
  EXPECT_EQ(DateWords("05/03/2026 14:07:31"), "del 05/03/2026 a las 14:07:31");
  for (const char* other :
       {"", "5/03/2026 14:07", "05/03/2026 14:07 ", "05-03-2026 14:07", "05/03/2026 14:07:3",
        "05/03/2026 14:07-31", "05/03/2026 1a:07", "05/03/26 14:07", "05/03/2026  14:07"}) {
    EXPECT_EQ(DateWords(other), "") << other;
  }
}

// Without the mark, and without every area's folder, nothing is promoted.
TEST_F(BackupSetTest, StagingThatIsNotMarkedIsNeverPromoted) {
  std::string detail;
  ASSERT_EQ(set_.RollForward(&detail), files::kNoError);
  EXPECT_EQ(InPlace(), "viejo");
  fs::remove_all(runtime::PathOf(set_.StagedArea("DNom")));
  EXPECT_EQ(set_.MarkComplete(kNewDate, &detail), files::kPathNotFound);
  EXPECT_EQ(detail, "No existe la carpeta " + set_.StagedArea("DNom"));
  ASSERT_EQ(set_.RollForward(&detail), files::kNoError);
  EXPECT_EQ(InPlace(), "viejo");
  EXPECT_EQ(set_.CompleteDate(), kOldDate);
  set_.DropStaging();
  EXPECT_FALSE(fs::exists(runtime::PathOf(set_.Staging())));
  EXPECT_EQ(InPlace(), "viejo");
}

TEST_F(BackupSetTest, PromotionCutShortAtAnyStepIsFinishedByTheNextRollForward) {
  struct Case {
    std::string failing;   // the end of the name a rename fails to give
    const char* in_place;  // what the areas hold once it failed
  };
  const auto top = [](const char* name) { return runtime::JoinPath("Copias año", name); };
  const Case cases[] = {
      {"CopiaCompleta.txt", "viejo"},  // the mark itself: the previous backup stays complete
      {"Dadm.anterior", "viejo"},          {top("Dadm"), "mezcla"},
      {"DCon01.anterior", "mezcla"},       {top("DCon01"), "mezcla"},
      {"DNom.anterior", "mezcla"},         {top("DNom"), "mezcla"},
      {top("CopiaCompleta.txt"), "nuevo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    SetUp();
    FaultEnv env;
    env.Fail(c.failing, FaultEnv::Fault::kRenameError);
    BackupSet failing(folder_, &env);
    std::string detail;
    int rc = failing.MarkComplete(kNewDate, &detail);
    if (rc == files::kNoError) rc = failing.RollForward(&detail);
    EXPECT_NE(rc, files::kNoError);
    EXPECT_FALSE(detail.empty());
    EXPECT_EQ(InPlace(), c.in_place);
    if (c.failing == "CopiaCompleta.txt") {
      // Never marked: the previous backup is the complete one, and stays.
      EXPECT_EQ(set_.CompleteDate(), kOldDate);
      ASSERT_EQ(set_.RollForward(&detail), files::kNoError);
      EXPECT_EQ(InPlace(), "viejo");
      set_.DropStaging();
      continue;
    }
    // Marked: the new backup is to be put in place, and the next RollForward does it.
    EXPECT_EQ(set_.CompleteDate(), std::nullopt);
    ASSERT_EQ(set_.RollForward(&detail), files::kNoError) << detail;
    EXPECT_EQ(InPlace(), "nuevo");
    EXPECT_EQ(set_.CompleteDate(), kNewDate);
    EXPECT_FALSE(fs::exists(runtime::PathOf(set_.Staging())));
  }
}

}  // namespace
}  // namespace app
