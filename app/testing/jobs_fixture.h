// What the application's tests of the suite's jobs share: suites laid out for a backup or
// restore (the demo suite with its sixteen converted tables, or areas whose folders have a
// blank and an accent in their names) with the program folder laid out by the install step,
// every amount of the tables read and changed, a job run by its window or with none, the
// whole program run in another process and killed in its script, and stand-ins for the
// scripts' cp and mv. POSIX only: the scripts run as their sh ports.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/backup_job.h"
#include "app/backup_set.h"
#include "app/conversion_tables.h"
#include "app/ejecuta_bckrest.h"
#include "app/globals.h"
#include "app/suite_jobs.h"
#include "app/testing/fixture_amounts.h"
#include "app/testing/suite_folder.h"
#include "catalogue/disk_names.h"
#include "catalogue/modules.h"
#include "platform/files/errors.h"
#include "platform/files/suite_hold.h"
#include "platform/files/test_process.h"
#include "platform/files/test_table.h"
#include "platform/files/test_walk.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/env.h"
#include "platform/runtime/test_support.h"
#include "platform/ui/headless/headless_backend.h"
#include "scripts/testdata/stand_in.h"

namespace app::test {

namespace fs = std::filesystem;
using runtime::test::ReadWholeFile;
using runtime::test::TestFolder;
using runtime::test::WriteWholeFile;

// The date a test gives the complete backup's mark, and how the boxes tell it.
inline constexpr const char* kMarkDate = "05/03/2026 14:07";

// The boxes a job showed, the restore's question left out.
inline std::vector<ui::MessageBox> Reports(const ui::HeadlessBackend& screen) {
  std::vector<ui::MessageBox> boxes;
  for (const ui::ShownMessage& shown : screen.messages()) {
    if (shown.box.caption != "Confirmar, por favor...") boxes.push_back(shown.box);
  }
  return boxes;
}

// Presses the job's button, and answers "Si" when the job asks first.
inline void Press(ui::HeadlessBackend& screen, const char* button) {
  screen.Click(button);
  if (std::string_view(button) == "?BTN_RESTAURAR") screen.Answer("Si");
}

// A second process rewriting every record of a file, for ever, until it is killed.
class Writer : public files::test::TestProcess {
 public:
  explicit Writer(const fs::path& path)
      : TestProcess(FILES_TEST_HELPER, {"rewrite", path.string()}) {
    EXPECT_EQ(ReadLine(), "pass 1");
  }
};

// Stand-ins for cp and mv first on the PATH (scripts/testdata/stand_in.sh), which fail
// or kill the script at a chosen call.
class WithStandIns : public testing::Test {
 protected:
  void TearDown() override { ClearStandIn(); }

  // At its call number `at`, `command` does `does`; every other call runs the real one.
  void StandInFor(const std::string& command, int at, const char* does) {
    scripts::test::PutStandIn(bin_.path() / "bin", command, at, does, path_);
  }
  void ClearStandIn() { scripts::test::RemoveStandIns(path_); }

  const std::string path_ = getenv("PATH");

 private:
  const TestFolder bin_;
};

// What a job told its report, with no window watching it.
class RecordedBackup : public BackupReport {
 public:
  void Running() override { ++running; }
  void LogRead(const std::vector<std::string>& lines) override { log = lines; }

  int running = 0;
  std::vector<std::string> log;  // the script's log as the job read it
};

// A job run as its window runs it, with no window: the suite held, the job prepared, and
// run unless it was refused (a restore always answered "Si").
struct JobEnd {
  std::string refusal;  // why it did not run: the suite held elsewhere, or its checks
  std::string date;     // the complete backup's, as a restore's question names it
  BackupOutcome outcome;
  RecordedBackup report;

  // The heading and the faults, a line each, as the box that ends the job says them.
  std::string Told() const {
    std::string told = outcome.heading;
    for (const std::string& fault : outcome.faults) told += "\n" + fault;
    return told;
  }
};

inline JobEnd RunJob(const BackupScript& script) {
  JobEnd end;
  SuiteJobTurn turn;
  end.refusal = turn.Take(script.direction == Direction::Restore ? SuiteJobKind::kRestore
                                                                 : SuiteJobKind::kBackup);
  if (!end.refusal.empty()) return end;
  BackupJob job(
      script,
      {GLO::RUTADATOS.value(), GLO::RUTADATOSCONTABILIDAD.value(), GLO::RUTADATOSNOMINA.value()},
      (fs::current_path() / kBackupFolder).string());
  end.refusal = job.Prepare();
  end.date = job.BackupDate();
  if (!end.refusal.empty()) return end;
  end.outcome = job.Run(turn, end.report);
  return end;
}

// <suite>/Datos/{Adm,Con tabilidad,Nómina} with a record file each (one area with a blank
// in its folder's name, one with an accent), named by the Sorvane.ini beside the program
// folder, and the program folder <suite>/.../Dinarvex laid out by the install step, deep
// enough that the logs' full names are longer than 120 characters.
class BackupFolders : public WithStandIns {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_folder_.LayOut(
        {.demo = false, .program = std::string(60, 'c') + "/Dinarvex", .installed = true}));
    const fs::path data = suite_ / "Datos";
    areas_ = {data / "Adm", data / "Con tabilidad", data / "Nómina"};
    for (const fs::path& area : areas_) fs::create_directories(area);
    parame_ = areas_[0] / "CFPARAME.VQF";
    ASSERT_EQ(files::test::CreateWithRecords(parame_.string(), 3000), 0);
    ASSERT_EQ(files::test::CreateWithRecords((areas_[1] / "CGCUENTA.vqf").string(), 20), 0);
    ASSERT_EQ(files::test::CreateWithRecords((areas_[2] / "NMEMPLEA.VQF").string(), 20), 0);
    WriteWholeFile(program_.parent_path() / "Sorvane.ini",
                   runtime::Utf8ToCp1252("[Sistemas]\r\nRutadatos=" + areas_[0].string() +
                                         "\r\nRutaDatosContabilidad=" + areas_[1].string() +
                                         "\r\nRutaDatosNomina=" + areas_[2].string() + "\r\n"));
    suite_folder_.StartUp();
  }

  fs::path Log(const char* name) const { return program_ / "CopiasREC" / name; }
  fs::path ParameCopy() const { return program_ / "CopiasREC" / "Dadm" / "CFPARAME.VQF"; }
  fs::path StagedParameCopy() const {
    return program_ / "CopiasREC" / kStagingFolder / "Dadm" / "CFPARAME.VQF";
  }
  fs::path Mark() const { return program_ / "CopiasREC" / kCompletionMark; }

  // The log's lines, their line ends left out.
  std::vector<std::string> LogLines(const char* log) const {
    std::vector<std::string> lines;
    std::istringstream text(ReadWholeFile(Log(log)));
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // Puts a stand-in in place of a script: its sh text runs in the program folder. It
  // copies nothing, so the job is given no data areas whose copies it would miss. A
  // backup's stand-in stages the three empty areas, and a restore's finds a complete
  // backup, of kMarkDate.
  void StandIn(const char* script, const std::string& body) {
    const bool backup = std::string_view(script) == "RESBACK.sh";
    WriteWholeFile(
        program_ / script,
        (backup ? "mkdir -p CopiasREC/.nueva/Dadm CopiasREC/.nueva/DCon01 CopiasREC/.nueva/DNom\n"
                : "") +
            body);
    WriteWholeFile(Mark(), std::string(kMarkDate) + "\r\n");
    GLO::RUTADATOS = "";
    GLO::RUTADATOSCONTABILIDAD = "";
    GLO::RUTADATOSNOMINA = "";
  }

  SuiteFolder suite_folder_;
  const fs::path& suite_ = suite_folder_.path();
  const fs::path& program_ = suite_folder_.program();
  fs::path parame_;
  std::vector<fs::path> areas_;
};

// The demo suite's sixteen converted tables in the administrative area, and the program
// folder laid out beside the areas. The backups are checked by every amount of every
// record, field by field, against the fixture's list.
class AmountBackup : public WithStandIns {
 protected:
  void SetUp() override {
    // With its users, so that the whole program can log in there too.
    ASSERT_NO_FATAL_FAILURE(suite_folder_.LayOut({.records_per_table = 60, .installed = true}));
    ASSERT_NO_FATAL_FAILURE(suite_folder_.StartUp());
    backup_ = suite_folder_.backup();
  }

  // The whole program in another process (a station) presses `button`, with `command`'s
  // call `at` of its script stopped there (stand_in.sh's `does`: stall, wait or pause).
  // Returns once that call has begun; *call is its process id.
  std::unique_ptr<files::test::TestProcess> StopInScript(const char* button, const char* command,
                                                         int at, const char* does, int* call,
                                                         const char* point = "end") {
    StandInFor(command, at, does);
    const fs::path stalled = std::string(getenv("STAND_IN_COUNT")) + ".stalled";
    go_ = std::string(getenv("STAND_IN_COUNT")) + ".go";
    auto program = std::make_unique<files::test::TestProcess>(
        CONVERSION_CHILD, std::vector<std::string>{"station", suite_.string(), button, point});
    for (int i = 0; i < 600 && !fs::exists(stalled); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ClearStandIn();
    EXPECT_TRUE(fs::exists(stalled)) << "the script never reached that call";
    *call = fs::exists(stalled) ? std::stoi(ReadWholeFile(stalled)) : 0;
    return program;
  }
  // Lets a paused call go on.
  void Go() const { WriteWholeFile(go_, ""); }

  // The whole program presses `button` of the backup window and is ended as `ending` says
  // while its script's call `at` of `command` is stopped. Returns once the script is gone
  // (within two seconds) and the suite is free; after that, no file of the suite changes.
  void KillProgramInItsScript(const char* button,
                              runtime::test::Ending ending = runtime::test::Ending::kKill,
                              const char* command = "cp", int at = 3, const char* does = "stall") {
    int call = 0;
    std::unique_ptr<files::test::TestProcess> program =
        StopInScript(button, command, at, does, &call);
    ASSERT_NE(call, 0);
    ASSERT_TRUE(runtime::test::ProcessRuns(call));
    const auto ended = std::chrono::steady_clock::now();
    program->End(ending);
    while (runtime::test::ProcessRuns(call) &&
           std::chrono::steady_clock::now() - ended < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::seconds(2))
        << "the script's " << command << " outlived the program by two seconds";
    // The script's guard reaps what is left of the script and only then lets the files and
    // the suite go: a moment after the call is gone, longer on a busy machine.
    files::SuiteHold hold;
    files::SuiteJob recorded;
    int code = hold.Take(SuiteHoldPath(), {}, &recorded);
    for (int i = 0; i < 250 && code == 32; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      code = hold.Take(SuiteHoldPath(), {}, &recorded);
    }
    EXPECT_EQ(code, 0) << "the suite stayed held after the program and its script died";
    hold.Release();
    const std::vector<std::string> after_kill = FilesOfSuite();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(FilesOfSuite(), after_kill) << "a file changed after the program died";
  }

  // Every file of the suite's folder, the program folder with it, with its size and last
  // write: a line each, sorted.
  std::vector<std::string> FilesOfSuite() const {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(suite_)) {
      if (!entry.is_regular_file()) continue;
      int64_t written = 0;
      runtime::Env::Default()->LastWriteOf(entry.path().string(), &written);
      lines.push_back(entry.path().string() + " " + std::to_string(entry.file_size()) + " " +
                      std::to_string(written));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // What the program tells a person at its next start, box by box.
  std::vector<std::string> ToldAtStart() {
    files::test::TestProcess program(CONVERSION_CHILD, {"station", suite_.string(), "-"});
    const std::vector<std::string> told = program.ReadLines();
    EXPECT_EQ(program.Wait(), 0);
    return told;
  }

  // Every amount of every record of the sixteen tables in the administrative area (or in
  // `folder`, a backup of it), one line each: table, record (in the order of the run's
  // key), field, value.
  std::vector<std::string> Amounts(const fs::path& folder = {}) const {
    const fs::path area = folder.empty() ? suite_ / "Dadm" : folder;
    std::vector<std::string> lines;
    for (const ConvertedTable& t : ConvertedTables()) {
      const catalogue::TableDef& def = catalogue::Def(t.key.table);
      std::vector<uint8_t> buffer(def.layout.length);
      files::KeyedFile file(def.layout, buffer.data());
      EXPECT_EQ(file.Open(DataFile(t.key.table, area)), 0) << file.Detail();
      int record = 0;
      files::test::VisitRecords(file, t.key.index, [&] {
        for (const files::FieldDecl& f : test::FixtureAmounts(t.key.table)) {
          lines.push_back(std::string(def.label) + " " + std::to_string(record) + " " + f.name +
                          " " +
                          runtime::DecimalFieldText(buffer.data() + f.offset, f.digits, f.places)
                              .value_or("?"));
        }
        ++record;
      });
      file.Close();
    }
    return lines;
  }

  // Gives every amount of every record the value `amount`, as a conversion would change them.
  void ChangeAmounts(const char* amount) const {
    for (const ConvertedTable& t : ConvertedTables()) {
      const catalogue::TableDef& def = catalogue::Def(t.key.table);
      std::vector<uint8_t> buffer(def.layout.length);
      files::KeyedFile file(def.layout, buffer.data());
      ASSERT_EQ(file.Open(DataFile(t.key.table, suite_ / "Dadm")), 0) << file.Detail();
      ASSERT_EQ(file.SetStart(t.key.index), 0);
      while (file.Next() == 0) {
        for (const files::FieldDecl& f : test::FixtureAmounts(t.key.table)) {
          ASSERT_TRUE(runtime::StoreDecimalField(buffer.data() + f.offset, f.digits, f.places,
                                                 *runtime::Decimal::Parse(amount)));
        }
        ASSERT_EQ(file.Put(), 0) << file.Detail();
      }
      ASSERT_EQ(file.Close(), 0);
    }
  }

  // Presses a job's button (a restore that `asks` answered "Si"); the boxes it showed, its
  // question left out.
  std::vector<ui::MessageBox> Run(const char* button, bool asks = true) {
    ui::HeadlessBackend screen;
    if (asks) {
      Press(screen, button);
    } else {
      screen.Click(button);
    }
    EjecutaBCKREST();
    EXPECT_TRUE(screen.errors().empty());
    question_ = screen.messages().empty() ? "" : screen.messages()[0].box.text;
    return Reports(screen);
  }

  // A complete backup of the amounts as they are, its mark dated kMarkDate.
  std::vector<std::string> BackUp() {
    const JobEnd end = RunJob(kBackupScript);
    EXPECT_EQ(end.refusal + end.Told(), "");
    WriteWholeFile(Mark(), std::string(kMarkDate) + "\r\n");
    return Amounts();
  }

  // The restore's copies left beside the live files.
  int LeftBeside() const {
    int left = 0;
    for (const auto& entry : fs::directory_iterator(suite_ / "Dadm"))
      left += entry.path().extension() == ".rest";
    return left;
  }

  fs::path Mark() const { return backup_ / kCompletionMark; }

  SuiteFolder suite_folder_;
  const fs::path& suite_ = suite_folder_.path();
  const fs::path& program_ = suite_folder_.program();
  fs::path backup_;
  std::string question_;  // the first box of the last job
  fs::path go_;           // the file that lets a paused call go on
};

}  // namespace app::test
