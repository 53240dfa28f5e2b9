/*
 * Lays a test's suite out, runs the program's start-up in it, and undoes both. LayOut sets
 * XDG_RUNTIME_DIR and the current folder. StartUp sets the globals, disk names and error manager.
 * The destructor resets those only after StartUp, then always restores the environment and the
 * folder.
 */
#include "app/testing/suite_folder.h"

#include <gtest/gtest.h>

#include "app/data_paths.h"
#include "app/globals.h"
#include "app/suite_settings.h"
#include "catalogue/disk_names.h"
#include "platform/runtime/command.h"
#include "platform/runtime/paths.h"
#include "tools/demo_suite.h"

namespace app::test {

namespace fs = std::filesystem;

SuiteFolder::~SuiteFolder() {
  // Disk names are blanked and the globals set up afresh so that a later test in the same process
  // finds none of this suite's names.
  if (started_) {
    ErrorManagerGlobal.reset();
    for (const catalogue::DiskFile& disk : catalogue::DiskFiles())
      catalogue::SetDiskName(disk.table, "");
    InitGlobals();
  }
  runtime::test::UnsetEnvironment("XDG_RUNTIME_DIR");
  if (!home_.empty()) fs::current_path(home_);
}

void SuiteFolder::LayOut(const SuiteLayout& layout) {
  program_ = path_ / layout.program;
  if (layout.demo) {
    tools::DemoSuite demo = tools::StandardDemo(path_.string());
    demo.records_per_table = layout.records_per_table;
    ASSERT_EQ(tools::WriteDemoSuite(demo), "");
  }
  fs::create_directories(program_);
  if (layout.installed) {
    ASSERT_NO_FATAL_FAILURE(Install());
  }
  fs::create_directories(path_ / "run");
  runtime::test::SetEnvironment("XDG_RUNTIME_DIR", (path_ / "run").string());
  // Taken only after the fatal assertions above. A layout that fails leaves home_ empty, and the
  // destructor then changes no folder.
  home_ = fs::current_path();
  fs::current_path(program_);
}

void SuiteFolder::StartUp() {
  started_ = true;
  ASSERT_EQ(StartUpInProgramFolder(), "");
}

void SuiteFolder::Install() const {
  const fs::path script = fs::path(DINARVEX_SOURCE_DIR) / "tools" / "install_layout.sh";
  ASSERT_EQ(runtime::RunCommand("sh " + script.string() + " " + program_.string()).exit_code, 0);
}

std::string StartUpInProgramFolder() {
  InitGlobals();
  std::string refusal = SetDataRoot();
  // Each step runs only while no refusal came before it. The error manager is still set up when
  // one did.
  if (refusal.empty())
    refusal = ReadSuiteSettings(runtime::JoinPath(GLO::RUTAPROG, kSuiteSettingsFile));
  if (refusal.empty()) refusal = NameDiskFiles();
  ErrorManagerGlobal.emplace();
  return refusal;
}

std::string DataFile(catalogue::Table table, const fs::path& folder) {
  for (const catalogue::DiskFile& disk : catalogue::DiskFiles()) {
    if (disk.table == table) return (folder / disk.file).string();
  }
  return {};
}

}  // namespace app::test
