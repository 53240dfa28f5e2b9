// A suite laid out in a fresh folder for one test, as the program finds it at a user's: the
// demo suite's settings file, data areas and tables (tools/demo_suite.h), the program
// folder below it, and a runtime folder of the test's own, so that the single-instance mark
// of a program run there is the only one whatever tests run beside it. The test runs in
// the program folder, and is back where it was when the suite folder goes.
#pragma once

#include <filesystem>
#include <string>

#include "catalogue/generated/tables.h"
#include "platform/runtime/test_support.h"

namespace app::test {

// Where the tests' suites differ from the demo's.
struct SuiteLayout {
  // The demo suite's files; without them only the folders, for a test that lays its own
  // areas and settings out.
  bool demo = true;
  // Records in each of the sixteen converted tables; none, and no such files, when 0.
  int records_per_table = 0;
  // The program folder, from the suite's folder: deeper than "Dinarvex" to give the
  // program's files longer names.
  std::string program = "Dinarvex";
  // The program folder laid out by tools/install_layout.sh, as the install step lays it out:
  // the scripts, CopiasREC and its areas. The script runs through sh.
  bool installed = false;
};

class SuiteFolder {
 public:
  SuiteFolder() = default;
  ~SuiteFolder();
  SuiteFolder(const SuiteFolder&) = delete;
  SuiteFolder& operator=(const SuiteFolder&) = delete;

  // Lays the suite out and steps into its program folder; a fatal failure when it cannot.
  void LayOut(const SuiteLayout& layout = {});
  // What the program's start-up sets before its first window, from the settings file beside
  // the program folder: the globals (the data root, the data areas), every table's disk
  // name, the error manager. A fatal failure when start-up would refuse the suite. Undone
  // when the suite folder goes.
  void StartUp();
  // Lays the program folder out again, as the install step does over an installed one.
  void Install() const;

  // The suite's folder, its form the program's own paths take.
  const std::filesystem::path& path() const { return path_; }
  // The program folder, the current folder while the test runs.
  const std::filesystem::path& program() const { return program_; }
  // The program's backup folder, CopiasREC.
  std::filesystem::path backup() const { return program_ / "CopiasREC"; }
  // The demo's administrative area, Dadm, which holds the tables the conversion converts.
  std::filesystem::path admin() const { return path_ / "Dadm"; }

 private:
  const runtime::test::TestFolder folder_;
  const std::filesystem::path path_ = std::filesystem::weakly_canonical(folder_.path());
  std::filesystem::path program_;
  std::filesystem::path home_;  // the folder the test ran in
  bool started_ = false;
};

// The start-up of SuiteFolder::StartUp in a process of its own, run in the program folder:
// empty, or the message that refuses the suite.
std::string StartUpInProgramFolder();

// The path of `table`'s file in `folder`, by the name the suite gives it ("DCDETALL.VQF").
std::string DataFile(catalogue::Table table, const std::filesystem::path& folder);

}  // namespace app::test
