// What the conversion's tests share: the demo suite with the sixteen converted tables
// written anew with records whose amounts the tests know the conversion of, the catalogue
// of this thread over it, the checks of what a run did to every record, its log and its
// control totals, and the run with no window.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion_progress.h"
#include "app/conversion_run.h"
#include "app/conversion_tables.h"
#include "app/testing/suite_folder.h"
#include "catalogue/field_ref.h"
#include "catalogue/generated/tables.h"
#include "platform/files/layout.h"
#include "platform/runtime/decimal.h"
#include "platform/ui/headless/headless_backend.h"

namespace app::test {

// A line that the regular expression matches whole. gmock's own MatchesRegex is a smaller
// dialect on Windows, without [] and {}.
::testing::Matcher<std::string> FullyMatches(const std::string& pattern);

// Old amounts and what they become.
struct Amount {
  const char* old_value;
  const char* new_value;
};
inline constexpr Amount kAmounts[] = {
    {"0", "0.01"},       {"999.99", "0.01"},      {"1000", "0.01"},         {"1500", "0.02"},
    {"1499.99", "0.01"}, {"234500", "2.35"},      {"876543210", "8765.43"}, {"-500", "-0.01"},
    {"-400", "0"},       {"7654321.89", "76.54"},
};
inline constexpr int kRecordsPerTable = 5;

runtime::Decimal Parse(const char* text);
const files::RecordLayout& LayoutOf(catalogue::Table table);
std::string AmountText(const uint8_t* record, const catalogue::FieldRef& f);
std::string AmountText(const uint8_t* record, const files::FieldDecl& f);
// The name of the table's file, as the messages give it ("DCDETALL.VQF").
std::string FileName(catalogue::Table table);

// What the log and the boxes tell the person to do about a damaged file `file` when the
// backup folder holds no copy of it, as in the tests' suite.
std::string RepairWithoutCopy(const std::string& file);

// The demo suite with the sixteen tables written anew, kRecordsPerTable records each, and
// a parameters record of the old currency; the catalogue of this thread built over it and
// the parameters table open as the main window leaves it. Each test runs in the program
// folder, where a run writes its log and totals.
class ConversionSuite : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The sixteen tables and a parameters record of the old currency, anew.
  void WriteSuite();
  // The table with `count` records instead, so that its run spans several commits.
  void Grow(catalogue::Table table, int count);
  // The sixteen tables with kRecordsPerTable records each, under their disk names. Record i
  // of a table: every LONG and SHORT field i - 2 (so keys hold negative values), every
  // text field "R<i>", every byte i % 2, every amount one of kAmounts.
  void WriteTables();

  static void SetParameters(uint8_t* record, const char* currency, const char* factor,
                            uint8_t reconversion);
  // Replaces the table's file with one holding these records, through a file instance of
  // its own so that the catalogue's stays closed.
  void Write(catalogue::Table table, const std::vector<std::vector<uint8_t>>& records);
  // Runs SQL straight on the table's file, as another program would.
  static void Sql(catalogue::Table table, const std::string& sql);
  // The table's records as the file holds them, in the order of the run's key; damaged
  // records are left out.
  std::vector<std::vector<uint8_t>> Read(const catalogue::KeyRef& key);
  // The parameters record as other stations see it: the main window's open file has
  // committed its writes once it is closed.
  std::vector<uint8_t> Parameters();
  // The parameters record names the new currency and `factor`.
  static void ExpectNewCurrency(const std::vector<uint8_t>& parameters,
                                const char* factor = "100000");

  // Every amount of every record converted once, every other byte as it was; the amounts
  // are the dictionary's.
  void ExpectConverted(const ConvertedTable& t);
  void ExpectUntouched(const ConvertedTable& t);

  // The log a run writes when every table converts; `empty` tables get the empty line.
  static std::vector<::testing::Matcher<std::string>> CleanLog(
      const std::vector<catalogue::Table>& empty);

  // The line that names the run's table number i (0 for the first) and what is left of it
  // among the pass's unfinished tables.
  static std::string UnfinishedLine(size_t i, const std::string& why);
  static constexpr const char* kNotYet =
      "sin convertir: la conversión no llegó a esta tabla o no pudo escribir en ella";

  // A file of the program's folder CopiasREC, in code page 1252 with CR LF, as lines of
  // text.
  std::vector<std::string> LinesOfFile(const char* name);
  std::vector<std::string> LogFileLines() { return LinesOfFile("ReconverPROC.log"); }

  using Records = std::map<catalogue::Table, std::vector<std::vector<uint8_t>>>;
  // Every table's records as its file holds them now.
  Records Snapshot();

  // ReconverTOT.csv holds, for each table and money field, what an accountant computes
  // from the records before the pass (`before`) and the files after it: the sums before
  // and after, the exact quotients' sum (by the run's `factor`) and the rounding
  // difference, the amounts from 0 up to 1000 (those the small-amount rule makes 0.01),
  // every record converted.
  void ExpectTotals(const Records& before, int factor = 100000);

  SuiteFolder suite_folder_;
  const std::filesystem::path& suite_ = suite_folder_.path();
  std::filesystem::path copias_;  // the program's folder CopiasREC
  ui::HeadlessBackend screen_;
  Records before_;
};

// What a run tells its report when no window watches it.
class RecordedReport : public ConversionReport {
 public:
  void Log(std::string_view line) override { log.emplace_back(line); }
  void Status(std::string_view line) override { status.emplace_back(line); }
  void Show() override {}
  void ShowStatus() override {}
  void RecordDone() override { ++records; }

  std::vector<std::string> log;
  std::vector<std::string> status;  // every text the status line was given
  int records = 0;
};

// The run with no window, as the conversion window starts it once a person has said "Si".
class ConversionRun : public ConversionSuite {
 protected:
  RunOutcome Run(const RunKind& kind);
  RunOutcome RunNewPass() { return Run(RunKind{NewPass(), "", false}); }
  // The pass the tables' files show unfinished, continued.
  RunOutcome Continue();

  // The files show the pass unfinished, with a line for each table of `unfinished` and the
  // parameters record written or not; the continued run converts every record of every
  // table once and writes the parameters record.
  void ContinueAndExpectEverythingConverted(const std::vector<std::string>& unfinished,
                                            bool parameters_written = true);
  // The pass is finished: every table walked whole and the new currency written, so that
  // the window's next press asks the question on converted data, not to continue.
  static void ExpectFinished();

  // The lines the run logged after a table's header, up to the next header or the end line.
  std::vector<std::string> LinesOf(const std::string& header) const;
  // The lines the runs so far wrote into the log on disk, from the last run's start on.
  std::vector<std::string> LastRunLines();

  RecordedReport report_;
};

// The whole program in the demo suite holding the sixteen tables: a person logs in, opens
// the conversion window and runs it.
class LoginSession : public ConversionSuite {
 protected:
  void SetUp() override;
  void TearDown() override {}

  // A person logs in as DEMO.
  void LogIn();
  // The conversion window's log list as it showed it last.
  std::vector<std::string> Log();
};

}  // namespace app::test
