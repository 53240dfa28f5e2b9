// A record file held around a script that RunCommand runs, as the backup window holds the
// files its scripts copy: the script and all it started end with the program that runs
// it, and the hold lasts until they are gone. The program is the helper's "run"; its
// scripts start the helper's "tick", which writes its process id and then, every 20 ms,
// a byte to a marker file. Each script comes as the sh port and as the batch file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/files/errors.h"
#include "platform/files/file_hold.h"
#include "platform/runtime/test_support.h"

namespace files {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using runtime::test::ChildProcess;
using runtime::test::ReadWholeFile;
using runtime::test::WriteWholeFile;

class HoldAroundScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(FILES_TEST_HELPER, dir_ / fs::path(FILES_TEST_HELPER).filename());
    // Ticks in the foreground, then ends with 7.
    WriteWholeFile(dir_ / "GUARDA.sh", "./files_test_helper tick \"$1\"\nexit 7\n");
    WriteWholeFile(dir_ / "GUARDA.BAT", "@.\\files_test_helper.exe tick %1\r\n@exit /b 7\r\n");
    // Leaves the ticks running in the background and ends with 3 once they have started.
    WriteWholeFile(
        dir_ / "DEJA.sh",
        "./files_test_helper tick \"$1\" &\nuntil [ -e tick.pid ]; do sleep 0.01; done\nexit 3\n");
    WriteWholeFile(
        dir_ / "DEJA.BAT",
        "@start /b .\\files_test_helper.exe tick %1\r\n:espera\r\n@if not exist tick.pid goto espera\r\n"
        "@exit /b 3\r\n");
  }

  // The process id "tick" wrote, once it has; 0 when it has not within 10 seconds.
  int64_t TickId() const {
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline;) {
      const std::string id = ReadWholeFile(dir_ / "tick.pid");
      if (!id.empty()) return std::stoll(id);
      std::this_thread::sleep_for(5ms);
    }
    return 0;
  }
  std::uintmax_t MarkerSize() const {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(dir_ / "marca", error);
    return error ? 0 : size;
  }

  const runtime::test::TestFolder folder_;
  const fs::path dir_ = folder_.path();
  const std::string path_ = (dir_ / "TABLA.VQF").string();
};

// However the program ends (alone, with its process group, with the processes it started,
// by its name; by SIGKILL, SIGTERM or SIGHUP), its script is gone within two seconds, and
// not before the moment another station may take the file.
TEST_F(HoldAroundScriptTest, AKilledProgramsScriptIsGoneBeforeItsHoldIsFree) {
  for (const runtime::test::Ending ending : runtime::test::Endings()) {
    SCOPED_TRACE(runtime::test::EndingName(ending));
    fs::remove(dir_ / "tick.pid");
    fs::remove(dir_ / "marca");
    ChildProcess program({FILES_TEST_HELPER, "run", path_, "cmd.exe /c .\\GUARDA.BAT,1000"}, dir_);
    ASSERT_EQ(program.ReadLine(), "held");
    const int64_t tick = TickId();
    ASSERT_NE(tick, 0);
    FileHold hold;
    EXPECT_EQ(hold.Take(path_), kAccessDenied);
    const auto ended = std::chrono::steady_clock::now();
    program.End(ending);
    int rc = kAccessDenied;
    for (auto deadline = ended + 10s;
         rc == kAccessDenied && std::chrono::steady_clock::now() < deadline;) {
      rc = hold.Take(path_);
      if (rc == kNoError) {
        EXPECT_FALSE(runtime::test::ProcessRuns(tick));
      }
    }
    ASSERT_EQ(rc, kNoError);
    EXPECT_LT(std::chrono::steady_clock::now() - ended, 2s);
    const std::uintmax_t marked = MarkerSize();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(MarkerSize(), marked);
  }
}

TEST_F(HoldAroundScriptTest, AScriptThatEndsGivesItsExitCodeAndLeavesNothingRunning) {
  struct Case {
    const char* line;
    int exit_code;
  };
  for (const Case c :
       {Case{"cmd.exe /c .\\GUARDA.BAT,3", 7}, Case{"cmd.exe /c .\\DEJA.BAT,1000", 3}}) {
    SCOPED_TRACE(c.line);
    fs::remove(dir_ / "tick.pid");
    fs::remove(dir_ / "marca");
    ChildProcess program({FILES_TEST_HELPER, "run", path_, c.line}, dir_);
    ASSERT_EQ(program.ReadLine(), "held");
    EXPECT_EQ(program.Wait(), c.exit_code);
    const int64_t tick = TickId();
    ASSERT_NE(tick, 0);
    EXPECT_FALSE(runtime::test::ProcessRuns(tick));
    const std::uintmax_t marked = MarkerSize();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(MarkerSize(), marked);
    FileHold hold;
    EXPECT_EQ(hold.Take(path_), kNoError);
  }
}

}  // namespace
}  // namespace files
