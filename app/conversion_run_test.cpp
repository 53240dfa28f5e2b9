// The conversion run with no window watching it, as the conversion window starts it once a
// person has said "Si": what it writes into every record, its log, its control totals and
// the parameters record, and what it leaves for a continued run when a write fails, a file
// is damaged, missing or held, or the run is killed. Some runs are the tests' second
// process (testing/conversion_child_main.cpp), to be killed or to meet a failing disk, or
// the whole program.
#include "app/conversion_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/backup_areas.h"
#include "app/conversion_progress.h"
#include "app/conversion_tables.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/parameters_record.h"
#include "app/program_run.h"
#include "app/testing/conversion_fixture.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/generated/fields.h"
#include "catalogue/modules.h"
#include "catalogue/table_managers.h"
#include "platform/files/fault_vfs.h"
#include "platform/files/test_process.h"
#include "platform/files/test_sql.h"
#include "platform/library/field_value.h"
#include "platform/runtime/test_regex.h"
#include "platform/runtime/test_support.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using catalogue::Table;
using runtime::Decimal;
using runtime::test::ReadWholeFile;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace app::test;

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

class ConversionRun : public ConversionSuite {
 protected:
  RunOutcome Run(const RunKind& kind) {
    report_ = RecordedReport();
    const RunOutcome outcome = EjecutaReconversion(kind, GLO::FACTORC, report_);
    EXPECT_THAT(screen_.messages(), ::testing::IsEmpty()) << "the run showed a box itself";
    return outcome;
  }
  RunOutcome RunNewPass() { return Run(RunKind{NewPass(), "", false}); }
  // The pass the tables' files show unfinished, continued.
  RunOutcome Continue() {
    const SuiteProgress progress = ReadSuiteProgress();
    EXPECT_FALSE(progress.pass.empty());
    return Run(RunKind{progress.pass, progress.replaces, true});
  }

  // The files show the pass unfinished, with a line for each table of `unfinished` and the
  // parameters record written or not; the continued run converts every record of every
  // table once and writes the parameters record.
  void ContinueAndExpectEverythingConverted(const std::vector<std::string>& unfinished,
                                            bool parameters_written = true) {
    EXPECT_THAT(ReadSuiteProgress().unfinished, ::testing::ElementsAreArray(unfinished));
    EXPECT_EQ(HoldsNewCurrency(GLO::FACTORC), parameters_written);
    const RunOutcome outcome = Continue();
    EXPECT_TRUE(outcome.whole) << outcome.undone;
    EXPECT_THAT(report_.log, Contains(StartsWith("Continúa la conversión que comenzó el ")));
    for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
    ExpectNewCurrency(Parameters());
  }

  // The pass is finished: every table walked whole and the new currency written, so that
  // the window's next press asks the question on converted data, not to continue.
  static void ExpectFinished() {
    const SuiteProgress progress = ReadSuiteProgress();
    EXPECT_TRUE(progress.tables_complete);
    EXPECT_THAT(progress.unfinished, ::testing::IsEmpty());
    EXPECT_TRUE(HoldsNewCurrency(GLO::FACTORC));
  }

  // The lines the run logged after a table's header, up to the next header or the end line.
  std::vector<std::string> LinesOf(const std::string& header) const {
    const std::vector<std::string>& log = report_.log;
    std::vector<std::string> lines;
    auto line = std::find(log.begin(), log.end(), header);
    EXPECT_NE(line, log.end()) << header;
    if (line == log.end()) return lines;
    for (++line; line != log.end() && (*line)[0] != '+' && !line->starts_with("*** Fin"); ++line) {
      lines.push_back(*line);
    }
    return lines;
  }

  // The lines the runs so far wrote into the log on disk, from the last run's start on.
  std::vector<std::string> LastRunLines() {
    const std::vector<std::string> log = LogFileLines();
    auto start = log.end();
    for (auto line = log.begin(); line != log.end(); ++line) {
      if (line->starts_with("Comienza el proceso")) start = line;
    }
    return {start, log.end()};
  }

  RecordedReport report_;
};

TEST_F(ConversionRun, ConvertsEveryAmountOnceAndRecordsTheNewFactor) {
  Write(Table::Servidores, {});
  before_[Table::Servidores].clear();
  const RunOutcome outcome = RunNewPass();
  EXPECT_TRUE(outcome.whole) << outcome.undone;

  for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
  const std::vector<uint8_t> parameters = Parameters();
  EXPECT_EQ(parameters[catalogue::PAR::RECONVERSION.offset], 0);
  ExpectNewCurrency(parameters);

  EXPECT_THAT(report_.log, ::testing::ElementsAreArray(CleanLog({Table::Servidores})));
  ExpectTotals(before_);
  EXPECT_THAT(
      LogFileLines(),
      Contains(FullyMatches("Totales de detalle documentos \\(DCDETALL\\.VQF\\): 5 registros "
                            "convertidos, 0 sin convertir; montos antes [0-9]+,[0-9]{2}, "
                            "después [0-9]+,[0-9]{2}, diferencia de redondeo -?[0-9]+,[0-9]{7}")));
  // The first record of each table goes to the status line; Bancos' header does not.
  EXPECT_THAT(report_.status, Contains("  --> Procesando R0 C R0"));
  EXPECT_THAT(report_.status, ::testing::Not(Contains("+Convirtiendo Bancos")));
  EXPECT_THAT(report_.status, Contains("+Convirtiendo servidores"));
  EXPECT_EQ(report_.records, 15 * kRecordsPerTable);
  ExpectFinished();
}

// Converting converted data again is a new pass: its totals count what it divided, from
// zero, not what the pass before it did.
TEST_F(ConversionRun, ConvertingAgainTotalsOnlyTheNewPass) {
  ASSERT_TRUE(RunNewPass().whole);
  const Records converted = Snapshot();
  const RunOutcome again = Run(RunKind{NewPass(), ReadSuiteProgress().pass, false});
  EXPECT_TRUE(again.whole) << again.undone;
  ExpectTotals(converted);
}

// A missing file logs as an empty table does, and its table is named unconverted at the end:
// whether it had records nobody knows.
TEST_F(ConversionRun, MissingFileIsLoggedAsEmptyAndNamedUnconverted) {
  fs::remove(catalogue::DiskName(Table::Conbanco));
  EXPECT_FALSE(RunNewPass().whole);
  const std::vector<std::string>& log = report_.log;
  const auto header = std::find(log.begin(), log.end(), "+Convirtiendo contabilidad banco");
  ASSERT_NE(header, log.end());
  ASSERT_LT(header + 2, log.end());
  EXPECT_THAT(header[1], StartsWith("**** Ha ocurrido un error para contabilidad bancos: "));
  EXPECT_THAT(header[1], HasSubstr(catalogue::DiskName(Table::Conbanco)));
  EXPECT_EQ(header[2], "   <--- ARCHIVO VACIO --->");
  EXPECT_EQ(log.size(), 18u + 3u);
  const std::vector<std::string> on_disk = LogFileLines();
  ASSERT_GE(on_disk.size(), 2u);
  EXPECT_EQ(on_disk[on_disk.size() - 2],
            "**** Quedó sin convertir contabilidad banco: no se encontró su archivo; si la tabla "
            "tiene datos, revise que la carpeta de datos sea la correcta y ponga su archivo en " +
                catalogue::DiskName(Table::Conbanco) +
                "; luego pulse otra vez \"procesa conversión\" y continúe la conversión: "
                "convertirá solo lo que falta");
  EXPECT_FALSE(fs::exists(catalogue::DiskName(Table::Conbanco)));
  for (const ConvertedTable& t : ConvertedTables()) {
    if (t.key.table != Table::Conbanco) ExpectConverted(t);
  }
  // The run was complete.
  ExpectFinished();
}

TEST_F(ConversionRun, EveryFailedWriteGetsItsLineAndTheRecordKeepsItsValues) {
  Sql(Table::Movbanco,
      "CREATE TRIGGER refuse BEFORE UPDATE ON records BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_FALSE(RunNewPass().whole);
  const std::vector<std::string>& log = report_.log;
  const auto header = std::find(log.begin(), log.end(), "+Convirtiendo movimiento bancos");
  ASSERT_NE(header, log.end());
  ASSERT_LT(header + kRecordsPerTable, log.end());
  for (int i = 1; i <= kRecordsPerTable; ++i) {
    EXPECT_TRUE(std::regex_match(
        header[i], std::regex("\\*\\*\\*\\* Ha ocurrido un error movimiento bancos: R[0-9]\\|.+")))
        << header[i];
  }
  EXPECT_EQ(header[kRecordsPerTable + 1], "+Convirtiendo clientes y proveedores");
  EXPECT_EQ(log.size(), 18u + kRecordsPerTable + 1);
  EXPECT_EQ(
      log[log.size() - 2],
      "**** Quedaron sin convertir 5 registros de movimiento bancos; al ejecutar el proceso otra vez se convertirán");
  ExpectUntouched(ConvertedTables()[11]);

  Sql(Table::Movbanco, "DROP TRIGGER refuse");
  ContinueAndExpectEverythingConverted(
      {UnfinishedLine(11, "5 registros quedaron sin convertir (no se pudieron leer o escribir)")});
}

// The tests' second process (testing/conversion_child_main.cpp).
class Child : public files::test::TestProcess {
 public:
  explicit Child(std::vector<std::string> args) : TestProcess(CONVERSION_CHILD, std::move(args)) {}
};

// What one station was told by the boxes of a run of the child, one box a line.
std::vector<std::string> Told(Child& station) {
  std::vector<std::string> lines;
  for (std::string line = station.ReadLine(); !line.empty(); line = station.ReadLine())
    lines.push_back(line);
  EXPECT_EQ(station.Wait(), 0);
  return lines;
}

// Another station in a write on a table's file.
using Station = files::test::HoldingStation;

struct KillPoint {
  const char* name;
  const char* point;       // as conversion_child takes it
  bool in_details;         // killed inside DetMovML, the run's table 6
  size_t first_not_begun;  // the first table the killed run did not begin; 16: none
};

void PrintTo(const KillPoint& c, std::ostream* os) { *os << c.name; }

class KilledRun : public ConversionRun, public ::testing::WithParamInterface<KillPoint> {};

// A run killed with SIGKILL, then continued: every amount converted once, and the log on
// disk tells how far the killed run got.
TEST_P(KilledRun, ContinuedRunConvertsEveryAmountExactlyOnce) {
  Grow(Table::DetMovML, 400);  // its writes span several commits
  Child run({"run", suite_.string(), GetParam().point});
  ASSERT_TRUE(run.EndedByKill());

  std::vector<std::string> unfinished;
  if (GetParam().in_details)
    unfinished.push_back(UnfinishedLine(6, "la conversión no terminó esta tabla"));
  for (size_t i = GetParam().first_not_begun; i < ConvertedTables().size(); ++i) {
    unfinished.push_back(UnfinishedLine(i, kNotYet));
  }
  ContinueAndExpectEverythingConverted(unfinished, false);
  ExpectTotals(
      before_);  // the killed run's committed sums and the continued run's, each record once

  // Both runs' lines, in code page 1252 with CR LF.
  const std::string log = ReadWholeFile(copias_ / "ReconverPROC.log");
  const std::string start = "Comienza el proceso de reconversi\xF3n monetaria....";
  const size_t first = log.find(start);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find(start, first + 1), std::string::npos);
  EXPECT_NE(log.find("\r\n+Convirtiendo detalle documentos\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\nContin\xFA"
                     "a la conversi\xF3n que comenz\xF3 el "),
            std::string::npos);
  EXPECT_EQ(log.find("\n\n"), std::string::npos);
  ExpectFinished();
}

INSTANTIATE_TEST_SUITE_P(
    Points, KilledRun,
    ::testing::Values(
        KillPoint{"MidTable", "yield:250", true, 7},  // the 220th of DetMovML's records
        KillPoint{"BetweenTables", "status:+Convirtiendo historico productos", false, 7},
        KillPoint{"AtTheEndBeforeTheParameters", "status:*** Fin del Procesamiento", false, 16}),
    ::testing::PrintToStringParamName());

// Two stations press "Si" on one suite at nearly the same moment, 0 to 49 ms apart, each a
// process of its own: every amount is divided once. The station that comes second is told
// that a conversion runs at another station, or, once that one has ended, that the data
// look converted already; only one ends with "Fin del proceso".
class StationRace : public ConversionSuite {
 protected:
  void ExpectOneConversion(const std::vector<std::string>& first,
                           const std::vector<std::string>& second, int* refused) {
    for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
    ExpectNewCurrency(Read(catalogue::PAR::KEYPAR01).at(0));
    const auto ended = [](const std::vector<std::string>& told) {
      return std::count(told.begin(), told.end(), "Fin del proceso");
    };
    EXPECT_EQ(ended(first) + ended(second), 1);
    const std::vector<std::string>& loser = ended(first) == 1 ? second : first;
    const bool was_refused = std::any_of(loser.begin(), loser.end(), [](const std::string& line) {
      return line.starts_with("Se está ejecutando una conversión en la estación ") &&
             line.find("ninguna estación puede convertir, copiar ni restaurar") !=
                 std::string::npos;
    });
    const bool came_late = std::any_of(loser.begin(), loser.end(), [](const std::string& line) {
      return line.starts_with("Los datos parecen convertidos ya");
    });
    EXPECT_TRUE(was_refused || came_late) << ::testing::PrintToString(loser);
    *refused += was_refused ? 1 : 0;
  }
};

TEST_F(StationRace, TwoConversionRunsPressingTogetherDivideEveryAmountOnce) {
  catalogue::RelationManagerOf(Table::ParameML)->Close();
  int refused = 0;
  for (int delay = 0; delay < 50; ++delay) {
    SCOPED_TRACE(std::to_string(delay) + " ms apart");
    WriteSuite();
    Child first({"race", suite_.string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    Child second({"race", suite_.string()});
    const std::vector<std::string> first_told = Told(first);
    ExpectOneConversion(first_told, Told(second), &refused);
    if (HasFailure()) break;
  }
  EXPECT_GE(refused, 10);  // the race was real: second stations pressed while the first still ran
  ASSERT_EQ(catalogue::RelationManagerOf(Table::ParameML)->Open(), 0);
}

struct CommitFault {
  const char* name;
  files::test::FaultVfs::Fault fault;
  const char* logged;  // what the table's error lines say
  int record_lines;    // how many of them name a record: its text, the separator, the error
};

void PrintTo(const CommitFault& c, std::ostream* os) { *os << c.name; }

class FailedCommit : public ConversionRun, public ::testing::WithParamInterface<CommitFault> {};

// The records of a write that cannot be committed are named in the log and left for the
// continued run, which converts them once.
TEST_P(FailedCommit, RecordsAreReportedAndTheContinuedRunConvertsThem) {
  files::test::FaultVfs vfs;
  vfs.Fail(catalogue::DiskName(Table::CpdocuML) + "-journal", GetParam().fault,
           1);  // the run's first commit goes through
  const RunOutcome outcome = RunNewPass();
  const std::vector<std::string> lines = LinesOf("+Convirtiendo documentos");
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_THAT(line, StartsWith("**** Ha ocurrido un error para documentos: "));
  }
  EXPECT_THAT(lines, Contains(HasSubstr(GetParam().logged)));
  EXPECT_THAT(lines, Contains(FullyMatches("\\*{4} Ha ocurrido un error para documentos: "
                                           "R[0-4]\\|Error de sistema de archivos en .*"))
                         .Times(GetParam().record_lines));
  // The log on disk keeps the whole line, the file's name included.
  EXPECT_NE(ReadWholeFile(copias_ / "ReconverPROC.log").find(catalogue::DiskName(Table::CpdocuML)),
            std::string::npos);
  const std::vector<std::string>& log = report_.log;
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(
      log[log.size() - 2],
      "**** Quedaron sin convertir 5 registros de documentos; al ejecutar el proceso otra vez se convertirán");
  EXPECT_FALSE(outcome.whole);
  EXPECT_THAT(outcome.undone,
              HasSubstr("\n- documentos (DCHEADER.VQF): Quedaron sin convertir 5 registros. "));
  ExpectUntouched(ConvertedTables()[5]);
  vfs.Clear();

  // The commit that would record the table's end fails too.
  ContinueAndExpectEverythingConverted({UnfinishedLine(5, "la conversión no terminó esta tabla")});
  ExpectTotals(before_);  // the sums of the lost group went back with its records
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedCommit,
    ::testing::Values(
        CommitFault{"SyncErrorAtCommit", files::test::FaultVfs::Fault::kSyncError,
                    "Se perdieron 5 escrituras aún no confirmadas: esos registros volvieron a sus "
                    "valores anteriores",
                    0},
        CommitFault{"FullDisk", files::test::FaultVfs::Fault::kFullDisk, "disk is full", 5}),
    ::testing::PrintToStringParamName());

enum class RecordDamage { kShort, kAmount };

void PrintTo(RecordDamage damage, std::ostream* os) {
  *os << (damage == RecordDamage::kShort ? "ShortRecord" : "DamagedAmount");
}

class DamagedRecord : public ConversionRun, public ::testing::WithParamInterface<RecordDamage> {};

// The record 3 of DetMovML damaged, the record 2 refused by the file for a cause that goes
// away, in the run's child process: each gets its line, and the table's line at the end
// promises a continued run only the record it will convert. The continued run converts it
// and meets the damaged one again; once the record is whole again (restored or repaired),
// a continued run converts it, and every record has been converted exactly once.
TEST_P(DamagedRecord, IsOneErrorAndOnlyWhatAContinuedRunConvertsIsPromised) {
  const ConvertedTable& t = ConvertedTables()[6];
  ASSERT_EQ(t.key.table, Table::DetMovML);
  const std::string path = catalogue::DiskName(t.key.table);
  const uint32_t length = LayoutOf(t.key.table).length;
  const std::string whole =
      files::test::SqlFile(path).Text("SELECT hex(data) FROM records WHERE id = 3");
  std::string damaged_line = t.error_prefix;
  if (GetParam() == RecordDamage::kShort) {
    Sql(t.key.table, "UPDATE records SET data = substr(data, 1, length(data) - 1) WHERE id = 3");
    damaged_line += "El registro 3 de " + path + " está dañado: tiene " +
                    std::to_string(length - 1) + " bytes y su estructura pide " +
                    std::to_string(length);
  } else {
    const std::string at = std::to_string(t.amounts[0].offset);
    Sql(t.key.table, "UPDATE records SET data = CAST(substr(data, 1, " + at +
                         ") || x'FF' || substr(data, " + at + " + 2) AS BLOB) WHERE id = 3");
    damaged_line += t.record_text(before_[t.key.table][2].data()) + t.separator +
                    "un monto del registro está dañado; el registro no se modificó";
  }
  Sql(t.key.table,
      "CREATE TRIGGER refuse BEFORE UPDATE ON records WHEN old.id = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  Child run({"run", suite_.string(), "end"});
  ASSERT_EQ(run.Wait(), 0);

  const std::string repair =
      "; el archivo está dañado: " + RepairWithoutCopy(FileName(t.key.table));
  std::vector<std::string> log = LastRunLines();
  auto header = std::find(log.begin(), log.end(), t.header);
  ASSERT_LT(header + 3, log.end());
  EXPECT_THAT(
      std::vector<std::string>(header + 1, header + 3),
      ::testing::UnorderedElementsAre(
          ::testing::AllOf(StartsWith(t.error_prefix), HasSubstr("refused")), damaged_line));
  EXPECT_EQ(header[3], ConvertedTables()[7].header);
  EXPECT_EQ(
      log[log.size() - 2],
      "**** Quedaron sin convertir 2 registros de detalle documentos; al ejecutar el proceso otra vez se "
      "convertirán todos menos el registro dañado" +
          repair);
  EXPECT_EQ(files::test::SqlFile(path).Text("SELECT count(*) FROM progress_records"), "3");

  Sql(t.key.table, "DROP TRIGGER refuse");
  const RunOutcome continued = Continue();
  log = LastRunLines();
  header = std::find(log.begin(), log.end(), t.header);
  ASSERT_LT(header + 2, log.end());
  EXPECT_EQ(header[1], damaged_line);
  EXPECT_EQ(header[2], ConvertedTables()[7].header);
  EXPECT_EQ(log[log.size() - 2],
            "**** Quedó sin convertir 1 registro dañado de detalle documentos" + repair);
  EXPECT_FALSE(continued.whole);
  EXPECT_THAT(continued.undone, HasSubstr("(DCDETALL.VQF): Quedó sin convertir 1 registro. "));
  EXPECT_THAT(continued.undone, HasSubstr(" La copia de respaldo no tiene este archivo "
                                          "(CopiasREC/Dadm/DCDETALL.VQF): repárelo"));
  EXPECT_THAT(continued.undone, ::testing::Not(HasSubstr("Quite la causa")));

  Sql(t.key.table, "UPDATE records SET data = x'" + whole + "' WHERE id = 3");
  ContinueAndExpectEverythingConverted(
      {UnfinishedLine(6, "1 registro quedó sin convertir (no se pudo leer o escribir)")});
  ExpectTotals(before_);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedRecord,
                         ::testing::Values(RecordDamage::kShort, RecordDamage::kAmount),
                         ::testing::PrintToStringParamName());

TEST_F(ConversionRun, TableHeldByAnotherStationIsOneLineAndTheContinuedRunConvertsIt) {
  Station station(FILES_TEST_HELPER, catalogue::DiskName(Table::Movbanco));
  ASSERT_TRUE(station.Holds());
  EXPECT_FALSE(RunNewPass().whole);
  EXPECT_THAT(LinesOf("+Convirtiendo movimiento bancos"),
              ::testing::ElementsAre(StartsWith(
                  "**** Ha ocurrido un error movimiento bancos: El archivo " +
                  catalogue::DiskName(Table::Movbanco) + " está tomado por otra estación")));
  EXPECT_THAT(
      report_.log,
      Contains(
          "**** Quedaron sin convertir 5 registros de movimiento bancos; al ejecutar el proceso otra "
          "vez se convertirán"));
  EXPECT_EQ(report_.log.size(), 18u + 2u);
  ExpectUntouched(ConvertedTables()[11]);
  station.Kill();

  ContinueAndExpectEverythingConverted({UnfinishedLine(11, kNotYet)});
}

// A table file that the run cannot write, or must not trust, at the table's start.
struct StartFault {
  const char* name;
  // Run in the child's file system layer: the fault's kind, the end of the path it
  // strikes, and which call (0: every one).
  std::vector<std::string> child_fault;
  bool held;  // by a station in a write that keeps readers out, during the run
  enum Damage { kNone, kHeaderWriteVersion, kRowMissingFromIndex } damage;
  std::string cause;  // the error line after the table's prefix; PATH stands for the file
  std::string left;   // the table's line before the end line
};

void PrintTo(const StartFault& c, std::ostream* os) { *os << c.name; }

class UnwritableAtStart : public ConversionRun, public ::testing::WithParamInterface<StartFault> {
 protected:
  // The record 3 left out of the index of the run's key, so that a walk by that key would
  // never meet it: the index is built again without it and declared as it was.
  static void DropFromRunsIndex(const ConvertedTable& t) {
    const std::string index = "records_key" + std::to_string(t.key.index + 1);
    const std::string declared =
        "CREATE UNIQUE INDEX " + index + " ON records (key" + std::to_string(t.key.index + 1) + ")";
    Sql(t.key.table,
        ("DROP INDEX " + index + "; " + declared + " WHERE id <> 3; PRAGMA writable_schema = ON; " +
         "UPDATE sqlite_master SET sql = '" + declared + "' WHERE name = '" + index + "';")
            .c_str());
  }
  // Byte 18 of the header, the format version a writer must know.
  static void SetWriteVersion(Table table, char version) {
    std::fstream file(catalogue::DiskName(table), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(18);
    file.put(version);
  }
};

// The run in a child process (under the sanitizer build, any fault of memory ends it with
// a report and a failing exit code): the table gets one line naming its file and the cause,
// nothing is written into it, the other tables convert, and once the cause is gone the
// continued run converts the rest exactly once.
TEST_P(UnwritableAtStart, OneLineAndTheContinuedRunConvertsTheRest) {
  const StartFault& fault = GetParam();
  const ConvertedTable& t = ConvertedTables()[11];
  ASSERT_EQ(t.key.table, Table::Movbanco);
  const std::string path = catalogue::DiskName(t.key.table);
  if (fault.damage == StartFault::kHeaderWriteVersion) SetWriteVersion(t.key.table, 3);
  if (fault.damage == StartFault::kRowMissingFromIndex) DropFromRunsIndex(t);
  std::optional<Station> station;
  if (fault.held) {
    station.emplace(FILES_TEST_HELPER, path, Station::Hold::kExclusive);
    ASSERT_TRUE(station->Holds());
  }
  std::vector<std::string> args{"run", suite_.string(), "end"};
  args.insert(args.end(), fault.child_fault.begin(), fault.child_fault.end());
  for (std::string& arg : args) {
    if (arg.starts_with("PATH")) arg = path + arg.substr(4);
  }
  Child run(args);
  ASSERT_EQ(run.Wait(), 0);
  if (station) station->Kill();

  std::string cause = fault.cause;
  cause.replace(cause.find("PATH"), 4, path);
  const std::vector<std::string> log = LogFileLines();
  const auto header = std::find(log.begin(), log.end(), t.header);
  ASSERT_LT(header + 2, log.end());
  EXPECT_EQ(header[1], t.error_prefix + cause);
  EXPECT_EQ(header[2], ConvertedTables()[12].header);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], fault.left);
  EXPECT_THAT(log.back(), StartsWith("*** Fin del Procesamiento "));

  if (fault.damage == StartFault::kHeaderWriteVersion) SetWriteVersion(t.key.table, 1);
  if (fault.damage == StartFault::kRowMissingFromIndex) Sql(t.key.table, "REINDEX");
  ExpectUntouched(t);
  ContinueAndExpectEverythingConverted({UnfinishedLine(11, kNotYet)});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritableAtStart,
    ::testing::Values(
        StartFault{
            "FullDisk",
            {"full-disk", "PATH-journal", "0"},
            false,
            StartFault::kNone,
            "No queda espacio en el disco del archivo PATH (database or disk is full)",
            "**** Quedaron sin convertir 5 registros de movimiento bancos; al ejecutar el proceso otra vez se convertirán"},
        StartFault{
            "ReadOnlyFile",
            {"read-only", "PATH", "0"},
            false,
            StartFault::kNone,
            "El sistema solo permite leer el archivo PATH; no puede escribirse en él",
            "**** Quedaron sin convertir 5 registros de movimiento bancos; al ejecutar el proceso otra vez se convertirán"},
        StartFault{
            "HeaderRefusesWriters",
            {},
            false,
            StartFault::kHeaderWriteVersion,
            "El archivo PATH no admite escritura: su cabecera declara una versión de formato más nueva, con la "
            "que solo puede leerse",
            "**** Quedaron sin convertir 5 registros de movimiento bancos; al ejecutar el proceso otra vez se convertirán"},
        StartFault{
            "RowMissingFromIndex",
            {},
            false,
            StartFault::kRowMissingFromIndex,
            "El archivo PATH está dañado: no pasó la comprobación de integridad (el índice records_key1 "
            "tiene 4 entradas y la tabla 5 registros)",
            "**** Quedaron sin convertir registros de movimiento bancos, que no pudieron contarse; el archivo está "
            "dañado: " +
                RepairWithoutCopy("BAMOVIMI.VQF")},
        StartFault{
            "HeldWithReadersKeptOut",
            {},
            true,
            StartFault::kNone,
            "El archivo PATH está tomado por otra estación, que lo mantiene en una escritura",
            "**** Quedaron sin convertir registros de movimiento bancos, que no pudieron contarse; al ejecutar el "
            "proceso otra vez se convertirán"}),
    ::testing::PrintToStringParamName());

struct IndexDamageCase {
  const char* name;
  size_t position;  // of the table in the run
  int key_number;   // of the damaged index, from 1
  files::test::IndexDamage damage;
};

void PrintTo(const IndexDamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedIndex : public ConversionRun, public ::testing::WithParamInterface<IndexDamageCase> {
 protected:
  // The rows' data in rowid order, read past every index.
  static std::string Rows(Table table) {
    return files::test::SqlFile(catalogue::DiskName(table))
        .Text(
            "SELECT group_concat(hex(data), ',') FROM (SELECT data FROM records NOT INDEXED ORDER BY id)");
  }
};

// The record 2's entry damaged, beside record 1, in the run's child process. In the index
// the walk reads, the table gets the line of its damage and one of what to do instead of
// the promise, and nothing is written into it; once the file is repaired (its indexes built
// anew, as the suite's repair does) the continued run converts it once. In another index,
// the table converts exactly once, and the damaged index is named once.
TEST_P(DamagedIndex, IsNamedAndNoRecordIsLeftWithAFalsePromise) {
  const IndexDamageCase& c = GetParam();
  const ConvertedTable& t = ConvertedTables()[c.position];
  const std::string path = catalogue::DiskName(t.key.table);
  const bool walked = c.key_number == t.key.index + 1;
  ASSERT_EQ(files::test::DamageIndex(path, c.key_number, c.damage, 2, 1), "");
  ASSERT_EQ(files::test::SqlFile(path).Text("PRAGMA quick_check"), "ok");
  const std::string rows = Rows(t.key.table);
  Child run({"run", suite_.string(), "end"});
  ASSERT_EQ(run.Wait(), 0);

  const std::vector<std::string> log = LogFileLines();
  const auto header = std::find(log.begin(), log.end(), t.header);
  ASSERT_LT(header + 2, log.end());
  const std::string named =
      std::string(t.error_prefix) + "El archivo " + path +
      " está dañado: no pasó la comprobación de integridad (el índice records_key" +
      std::to_string(c.key_number);
  if (walked) {
    EXPECT_THAT(header[1], StartsWith(named));
    EXPECT_EQ(header[2], c.position + 1 < ConvertedTables().size()
                             ? std::string(ConvertedTables()[c.position + 1].header)
                             : log[log.size() - 2]);
    EXPECT_EQ(log[log.size() - 2], "**** Quedaron sin convertir registros de " +
                                       TableDescription(t) +
                                       ", que no pudieron contarse; el archivo está dañado: " +
                                       RepairWithoutCopy(FileName(t.key.table)));
    EXPECT_EQ(Rows(t.key.table), rows);
    Sql(t.key.table, "REINDEX");
    ContinueAndExpectEverythingConverted({UnfinishedLine(c.position, kNotYet)});
  } else {
    EXPECT_THAT(header[1], StartsWith(named));
    EXPECT_THAT(header[1],
                ::testing::EndsWith(
                    "; la conversión no lee ese índice y convierte la tabla, pero el archivo "
                    "debe repararse con la reparación de archivos del sistema"));
    EXPECT_EQ(header[2], ConvertedTables()[c.position + 1].header);
    EXPECT_THAT(log, ::testing::Not(Contains(StartsWith("**** Quedaron"))));
    for (const ConvertedTable& each : ConvertedTables()) ExpectConverted(each);
  }
  // Converted whole, and only then.
  ExpectFinished();
}

using files::test::IndexDamage;
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedIndex,
    ::testing::Values(
        IndexDamageCase{"OneIndexEntryToAnotherRow", 14, 1, IndexDamage::kEntryToAnotherRow},
        IndexDamageCase{"OneIndexEntryToNoRow", 14, 1, IndexDamage::kEntryToNoRow},
        IndexDamageCase{"OneIndexStaleKey", 14, 1, IndexDamage::kStaleKey},
        IndexDamageCase{"OneIndexMissingPairedWithDuplicate", 14, 1,
                        IndexDamage::kMissingPairedWithDuplicate},
        IndexDamageCase{"TwelveWalkedEntryToAnotherRow", 6, 1, IndexDamage::kEntryToAnotherRow},
        IndexDamageCase{"TwelveWalkedEntryToNoRow", 6, 1, IndexDamage::kEntryToNoRow},
        IndexDamageCase{"TwelveWalkedStaleKey", 6, 1, IndexDamage::kStaleKey},
        IndexDamageCase{"TwelveWalkedMissingPairedWithDuplicate", 6, 1,
                        IndexDamage::kMissingPairedWithDuplicate},
        IndexDamageCase{"TwelveOtherEntryToAnotherRow", 6, 5, IndexDamage::kEntryToAnotherRow},
        IndexDamageCase{"TwelveOtherEntryToNoRow", 6, 5, IndexDamage::kEntryToNoRow},
        IndexDamageCase{"TwelveOtherStaleKey", 6, 5, IndexDamage::kStaleKey},
        IndexDamageCase{"TwelveOtherMissingPairedWithDuplicate", 6, 5,
                        IndexDamage::kMissingPairedWithDuplicate},
        IndexDamageCase{"TwelveOtherMissing", 6, 5, IndexDamage::kMissing}),
    ::testing::PrintToStringParamName());

enum class ParametersFault { kMissingRecord, kRefusedWrite, kFailedCommit };

void PrintTo(ParametersFault fault, std::ostream* os) {
  switch (fault) {
    case ParametersFault::kMissingRecord: *os << "MissingRecord"; break;
    case ParametersFault::kRefusedWrite: *os << "RefusedWrite"; break;
    case ParametersFault::kFailedCommit: *os << "FailedCommit"; break;
  }
}

class FailedParameters : public ConversionRun,
                         public ::testing::WithParamInterface<ParametersFault> {};

// Whatever keeps the parameters record from being written goes to the status line, and
// nothing of it is left half written.
TEST_P(FailedParameters, UpdateFailureGoesToTheStatusLine) {
  std::optional<files::test::FaultVfs> vfs;
  catalogue::RelationManagerOf(Table::ParameML)->Close();
  const std::vector<uint8_t> parameters = Read(catalogue::PAR::KEYPAR01).at(0);
  std::string text = "File System Error";
  switch (GetParam()) {
    case ParametersFault::kMissingRecord:
      Write(Table::ParameML, {});
      text = "Record Not Found";
      break;
    case ParametersFault::kRefusedWrite:
      Sql(Table::ParameML,
          "CREATE TRIGGER refuse BEFORE UPDATE ON records BEGIN SELECT RAISE(ABORT, 'no'); END;");
      break;
    case ParametersFault::kFailedCommit:
      vfs.emplace();
      vfs->Fail(catalogue::DiskName(Table::ParameML) + "-journal",
                files::test::FaultVfs::Fault::kSyncError);
      break;
  }
  ASSERT_EQ(catalogue::RelationManagerOf(Table::ParameML)->Open(), 0);
  EXPECT_FALSE(RunNewPass().whole);
  ASSERT_FALSE(report_.status.empty());
  EXPECT_EQ(report_.status.back(), "Ha ocurrido un error actualizando PARAMEML -->" + text);
  catalogue::RelationManagerOf(Table::ParameML)->Close();
  const std::vector<std::vector<uint8_t>> after = Read(catalogue::PAR::KEYPAR01);
  if (GetParam() != ParametersFault::kMissingRecord) {
    EXPECT_EQ(after.at(0), parameters);
  }
  ASSERT_EQ(catalogue::RelationManagerOf(Table::ParameML)->Open(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedParameters,
                         ::testing::Values(ParametersFault::kMissingRecord,
                                           ParametersFault::kRefusedWrite,
                                           ParametersFault::kFailedCommit),
                         ::testing::PrintToStringParamName());

// What keeps a run from converting everything, as a person meets it: movimiento bancos'
// file gone, only to be read, cut short, damaged, on a full disk, or the parameters record
// refusing its write.
enum class RunFault { kMissing, kReadOnly, kCutShort, kDamaged, kFullDisk, kParameters };

struct FailedRunCase {
  const char* name;
  RunFault fault;
  int whole;           // tables converted whole
  std::string undone;  // what the end says of the table or the parameters; PATH is the file
};

void PrintTo(const FailedRunCase& c, std::ostream* os) { *os << c.name; }

class FailedRun : public ConversionRun, public ::testing::WithParamInterface<FailedRunCase> {};

// What the end tells the person to do about a table left.
constexpr const char* kRunAgain =
    " Quite la causa y ejecute el proceso otra vez: convertirá solo los registros que falten.";
const std::string kRepair = " L" + RepairWithoutCopy("BAMOVIMI.VQF").substr(1) + ".";

// The run's end, which the window's last box shows: how many tables converted whole, then
// the table by the name its log line gives it, with its file, what happened and what to do;
// the driver's English words only in parentheses.
TEST_P(FailedRun, EndSaysWhatIsLeftAndWhatToDo) {
  const FailedRunCase& c = GetParam();
  const std::string path = catalogue::DiskName(Table::Movbanco);
  const uintmax_t size = fs::file_size(path);
  files::test::FaultVfs vfs;
  switch (c.fault) {
    case RunFault::kMissing: fs::remove(path); break;
    case RunFault::kReadOnly: vfs.Fail(path, files::test::FaultVfs::Fault::kReadOnly); break;
    case RunFault::kCutShort: fs::resize_file(path, fs::file_size(path) - 4096); break;
    case RunFault::kDamaged:
      ASSERT_EQ(files::test::DamageIndex(path, 1, files::test::IndexDamage::kEntryToNoRow, 2, 1),
                "");
      break;
    case RunFault::kFullDisk:
      vfs.Fail(path + "-journal", files::test::FaultVfs::Fault::kFullDisk);
      break;
    case RunFault::kParameters:
      catalogue::RelationManagerOf(Table::ParameML)->Close();
      Sql(Table::ParameML,
          "CREATE TRIGGER refuse BEFORE UPDATE ON records BEGIN SELECT RAISE(ABORT, 'no'); END;");
      ASSERT_EQ(catalogue::RelationManagerOf(Table::ParameML)->Open(), 0);
      break;
  }
  const RunOutcome outcome = RunNewPass();
  vfs.Clear();

  EXPECT_FALSE(outcome.whole);
  std::string undone = c.undone;
  for (const auto& [token, value] : std::vector<std::pair<std::string, std::string>>{
           {"PATH", path},
           {"PARAMETERS", catalogue::DiskName(Table::ParameML)},
           {"CUT", std::to_string(size - 4096)},
           {"WHOLE", std::to_string(size)}}) {
    if (const size_t at = undone.find(token); at != std::string::npos)
      undone.replace(at, token.size(), value);
  }
  EXPECT_EQ(outcome.undone,
            "El proceso terminó, pero no convirtió todo: se convirtieron completas " +
                std::to_string(c.whole) + " de las 16 tablas.\n" + undone +
                "\n\nEl detalle está en CopiasREC/ReconverPROC.log y los totales "
                "de control, en CopiasREC/ReconverTOT.csv.");
  // The parameters' failure is in the log too, whole in the log on disk.
  if (c.fault == RunFault::kParameters) {
    EXPECT_EQ(LogFileLines().back(), "**** " + undone.substr(1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedRun,
    ::testing::Values(
        FailedRunCase{
            "Missing", RunFault::kMissing, 15,
            "\n- movimiento bancos (BAMOVIMI.VQF): No se encontró su archivo. Si la tabla tiene datos, revise que "
            "la carpeta de datos sea la correcta y ponga su archivo en PATH; luego pulse otra vez \"procesa "
            "conversión\" y continúe la conversión: convertirá solo lo que falta."},
        FailedRunCase{
            "ReadOnly", RunFault::kReadOnly, 15,
            "\n- movimiento bancos (BAMOVIMI.VQF): Quedaron sin convertir 5 registros. El sistema solo permite "
            "leer el archivo PATH; no puede escribirse en él." +
                std::string(kRunAgain)},
        FailedRunCase{
            "CutShort", RunFault::kCutShort, 15,
            "\n- movimiento bancos (BAMOVIMI.VQF): Quedaron sin convertir registros, que no pudieron contarse. "
            "El archivo PATH está dañado: mide CUT bytes y debería medir WHOLE." +
                kRepair},
        FailedRunCase{
            "Damaged", RunFault::kDamaged, 15,
            "\n- movimiento bancos (BAMOVIMI.VQF): Quedaron sin convertir registros, que no pudieron contarse. "
            "El archivo PATH está dañado: no pasó la comprobación de integridad (el índice records_key1 no "
            "corresponde a la tabla: una entrada señala a otro registro o a ninguno, o no lleva la clave de "
            "su registro)." +
                kRepair},
        FailedRunCase{
            "FullDisk", RunFault::kFullDisk, 15,
            "\n- movimiento bancos (BAMOVIMI.VQF): Quedaron sin convertir 5 registros. No queda espacio en el "
            "disco del archivo PATH (database or disk is full)." +
                std::string(kRunAgain)},
        FailedRunCase{
            "ParametersNotWritable", RunFault::kParameters, 16,
            "\nNo se actualizaron los parámetros (CFPARAME.VQF): Error de sistema de archivos en PARAMETERS "
            "(no). Quite la causa y ejecute el proceso otra vez: escribirá la moneda BsS y el factor 100000 "
            "sin dividir otra vez ningún monto."}),
    ::testing::PrintToStringParamName());

// The whole program in a child process (under the sanitizer build, any fault of memory ends
// it with a report and a failing exit code): a write of the run to the table's file or its
// journal fails with an I/O error, then the conversion window is closed and the program left
// through its exit question.
class FailedWriteThenExit : public LoginSession,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(FailedWriteThenExit, TheProgramEndsWhole) {
  Grow(Table::DetMovML, 2000);  // its writes span many commits
  Child program({"program", suite_.string(), "write-error", GetParam(), "50"});
  EXPECT_EQ(program.Wait(), 0);
  const std::string log = ReadWholeFile(copias_ / "ReconverPROC.log");
  EXPECT_NE(log.find("\r\n**** Ha ocurrido un error para detalles de movimientos: "),
            std::string::npos);
  EXPECT_NE(log.find("\r\n*** Fin del Procesamiento "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, FailedWriteThenExit,
                         ::testing::Values("DCDETALL.VQF", "DCDETALL.VQF-journal"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).ends_with("journal") ? "Journal" : "File";
                         });

// A table's file that the run cannot convert, in the demo suite's layout: gone, cut to
// half, not a database, its walked index damaged, or failing every read.
enum class Harm { kMissing, kCutInHalf, kNotADatabase, kIndexDamaged, kUnreadable };

struct LeftTableCase {
  const char* name;
  Harm harm;
  bool copy_in_backup;  // a complete backup holds the file as it was
  std::vector<std::string> child_fault;
  std::string error;    // after the table's error prefix in the log; PATH is the file
  std::string what;     // what the box and the totals say of the table; PATH is the file
  std::string remedy;   // what the box and the log's last table line say to do
  std::string figures;  // the sums and the records converted in its lines of the totals
};

void PrintTo(const LeftTableCase& c, std::ostream* os) { *os << c.name; }

class LeftTable : public LoginSession, public ::testing::WithParamInterface<LeftTableCase> {
 protected:
  // `text` with PATH as the table's file.
  static std::string WithPath(std::string text) {
    const std::string path = catalogue::DiskName(Table::DetMovML);
    for (size_t at; (at = text.find("PATH")) != std::string::npos;) text.replace(at, 4, path);
    return text;
  }
};

// The run in the child process, the whole program, with detalle documentos' file harmed.
// The box, the log and the totals name the table left and say what was done to it; the
// box and the log say what to do; the totals give no figure they do not know, and their
// Registros sin convertir fail the accountant's check. Once the person has done what the
// box says, the next press continues the pass, and every amount is converted once.
TEST_P(LeftTable, IsNamedEverywhereAndWhatTheBoxSaysToDoContinuesTheRun) {
  const LeftTableCase& c = GetParam();
  const ConvertedTable& t = ConvertedTables()[6];
  ASSERT_EQ(t.key.table, Table::DetMovML);
  const std::string path = catalogue::DiskName(t.key.table);
  const fs::path pristine = suite_ / "pristine.VQF";
  fs::copy_file(path, pristine);
  if (c.copy_in_backup) {
    fs::create_directories(copias_ / "Dadm");
    fs::copy_file(path, copias_ / "Dadm" / "DCDETALL.VQF");
    runtime::test::WriteWholeFile((copias_ / "CopiaCompleta.txt").string(), "05/03/2026 14:07\r\n");
  }
  switch (c.harm) {
    case Harm::kMissing: fs::remove(path); break;
    case Harm::kCutInHalf: fs::resize_file(path, fs::file_size(path) / 2); break;
    case Harm::kNotADatabase: runtime::test::WriteWholeFile(path, std::string(20000, 'x')); break;
    case Harm::kIndexDamaged:
      ASSERT_EQ(files::test::DamageIndex(path, 1, files::test::IndexDamage::kEntryToNoRow, 2, 1),
                "");
      break;
    case Harm::kUnreadable: break;
  }
  std::vector<std::string> args{"program", suite_.string()};
  args.insert(args.end(), c.child_fault.begin(), c.child_fault.end());
  Child program(args);
  std::string box =
      "El proceso terminó, pero no convirtió todo: se convirtieron completas 15 de "
      "las 16 tablas.\n\n- detalle documentos (DCDETALL.VQF): " +
      WithPath(c.what) + " " + WithPath(c.remedy) +
      "\n\nEl detalle está en CopiasREC/ReconverPROC.log y los totales de control, "
      "en CopiasREC/ReconverTOT.csv.";
  std::replace(box.begin(), box.end(), '\n', ' ');  // as the child prints it
  EXPECT_THAT(Told(program), ::testing::ElementsAre("¿Desea ejecutar este proceso?", box,
                                                    "¿Seguro desea salir de la aplicación?"));

  const std::vector<std::string> log = LogFileLines();
  const auto header = std::find(log.begin(), log.end(), t.header);
  ASSERT_LT(header + 2, log.end());
  EXPECT_EQ(header[1], t.error_prefix + WithPath(c.error));
  EXPECT_EQ(header[2],
            c.harm == Harm::kMissing ? "   <--- ARCHIVO VACIO --->" : ConvertedTables()[7].header);
  std::string remedy = WithPath(c.remedy);
  remedy[0] = static_cast<char>(std::tolower(remedy[0]));
  remedy.pop_back();  // its full stop
  const std::string left =
      c.harm == Harm::kMissing
          ? "**** Quedó sin convertir detalle documentos: no se encontró su archivo; " + remedy
          : "**** Quedaron sin convertir registros de detalle documentos, que no pudieron "
            "contarse" +
                (c.remedy.starts_with("Quite") ? "; al ejecutar el proceso otra vez se convertirán"
                                               : "; el archivo está dañado: " + remedy);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], left);
  EXPECT_THAT(log, Contains("Totales de detalle documentos (DCDETALL.VQF): " +
                            std::string(c.figures == ";;;;;" ? "no se pudieron leer de su archivo"
                                                             : "0 registros convertidos, sin "
                                                               "convertir no se sabe; montos antes "
                                                               "0,00, después 0,00, diferencia de "
                                                               "redondeo 0,0000000")));

  // The table's lines give what is known and why the rest is not; only theirs lack the 0
  // that the accountant's check asks of every line.
  std::vector<std::string> csv = LinesOfFile("ReconverTOT.csv");
  ASSERT_FALSE(csv.empty());
  csv.erase(csv.begin());
  std::vector<std::string> left_unconverted;
  for (const std::string& line : csv) {
    if (!line.starts_with("detalle documentos;")) {
      EXPECT_THAT(line, ::testing::EndsWith(";0;"));
      continue;
    }
    left_unconverted.push_back(line);
    const std::string field = line.substr(0, line.find(';', line.find(';') + 1) + 1);
    EXPECT_EQ(line.substr(field.size()),
              line.substr(field.size(), line.find(';', field.size()) - field.size()) + ";" +
                  c.figures + ";;" + WithPath(c.what));
  }
  EXPECT_EQ(left_unconverted.size(), t.amounts.size());

  // What the box says, done: the file taken back (or put in place, or the cause gone).
  if (c.harm != Harm::kUnreadable) {
    fs::remove(path);
    fs::copy_file(c.copy_in_backup ? copias_ / "Dadm" / "DCDETALL.VQF" : pristine, path);
  }
  LogIn();
  screen_.Click("?BTN_PROCESO")
      .Click("?BTN_EJECUTAR")
      .Answer("Si")
      .Answer("Si")
      .Answer("Aceptar")
      .CloseBox();
  screen_.Click("?SALIR").Answer("Si");
  EXPECT_EQ(RunProgram(&Main), 0);
  EXPECT_THAT(screen_.errors(), ::testing::IsEmpty());
  ASSERT_EQ(screen_.messages().size(), 4u);
  EXPECT_THAT(screen_.messages()[1].box.text,
              HasSubstr("\ndetalle documentos (DCDETALL.VQF): sin convertir: la conversión no "
                        "llegó a esta tabla o no pudo escribir en ella\n"));
  EXPECT_EQ(screen_.messages()[2].box.text, "Fin del proceso");
  for (const ConvertedTable& each : ConvertedTables()) ExpectConverted(each);
  ExpectTotals(before_);
}

// What the box says to do about a damaged file of the backup's.
constexpr const char* kCopyBack =
    "Copie solo este archivo de la copia de respaldo del 05/03/2026 a las 14:07, "
    "CopiasREC/Dadm/DCDETALL.VQF, sobre PATH (o repárelo con la reparación de archivos del "
    "sistema); luego pulse otra vez \"procesa conversión\" y continúe la conversión: convertirá "
    "solo lo que falta.";
constexpr const char* kUncounted = "Quedaron sin convertir registros, que no pudieron contarse. ";
constexpr const char* kUnknown = ";;;;;";
constexpr const char* kNoneConverted = "0,00;0,00;0,0000000;0,0000000;0;0";

INSTANTIATE_TEST_SUITE_P(
    Harms, LeftTable,
    ::testing::Values(
        LeftTableCase{"Missing",
                      Harm::kMissing,
                      true,
                      {},
                      "No se encuentra el archivo PATH",
                      "No se encontró su archivo.",
                      "Si la tabla tiene datos, copie su archivo de la copia de respaldo del "
                      "05/03/2026 a las 14:07, CopiasREC/Dadm/DCDETALL.VQF, a PATH; luego pulse "
                      "otra vez \"procesa conversión\" y continúe la conversión: convertirá solo "
                      "lo que falta.",
                      kUnknown},
        LeftTableCase{"MissingFromTheBackupToo",
                      Harm::kMissing,
                      false,
                      {},
                      "No se encuentra el archivo PATH",
                      "No se encontró su archivo.",
                      "Si la tabla tiene datos, revise que la carpeta de datos sea la correcta y "
                      "ponga su archivo en PATH; luego pulse otra vez \"procesa conversión\" y "
                      "continúe la conversión: convertirá solo lo que falta.",
                      kUnknown},
        LeftTableCase{
            "CutInHalf",
            Harm::kCutInHalf,
            true,
            {},
            "El archivo PATH está dañado o no es un archivo de datos (database disk image is "
            "malformed)",
            std::string(kUncounted) +
                "El archivo PATH está dañado o no es un archivo de datos (database disk image is "
                "malformed).",
            kCopyBack,
            kUnknown},
        LeftTableCase{
            "NotADatabase",
            Harm::kNotADatabase,
            true,
            {},
            "El archivo PATH está dañado o no es un archivo de datos (file is not a database)",
            std::string(kUncounted) +
                "El archivo PATH está dañado o no es un archivo de datos (file is not a database).",
            kCopyBack,
            kUnknown},
        LeftTableCase{
            "IndexDamaged",
            Harm::kIndexDamaged,
            true,
            {},
            "El archivo PATH está dañado: no pasó la comprobación de integridad (el índice "
            "records_key1 no corresponde a la tabla: una entrada señala a otro registro o a "
            "ninguno, o no lleva la clave de su registro)",
            std::string(kUncounted) +
                "El archivo PATH está dañado: no pasó la comprobación de integridad (el índice "
                "records_key1 no corresponde a la tabla: una entrada señala a otro registro o a "
                "ninguno, o no lleva la clave de su registro).",
            kCopyBack,
            kNoneConverted},
        LeftTableCase{
            "Unreadable",
            Harm::kUnreadable,
            true,
            {"read-error", "DCDETALL.VQF", "0"},
            "Error de sistema de archivos en PATH (disk I/O error)",
            std::string(kUncounted) + "Error de sistema de archivos en PATH (disk I/O error).",
            "Quite la causa y ejecute el proceso otra vez: convertirá solo los "
            "registros que falten.",
            kUnknown}),
    ::testing::PrintToStringParamName());

// The run divides by the factor it is handed, whatever GLO:FACTORC holds: servidores' five
// records hold 0, 999.99, 1000, 1500 and 1499.99. The control totals divide by it, and the
// parameters record names it.
TEST_F(ConversionRun, DividesByTheFactorItIsGiven) {
  const RunOutcome outcome =
      EjecutaReconversion(RunKind{NewPass(), "", false}, Decimal::FromInt(1000), report_);
  EXPECT_TRUE(outcome.whole) << outcome.undone;
  EXPECT_EQ(GLO::FACTORC, Decimal::FromInt(100000));
  std::vector<std::string> amounts;
  for (const std::vector<uint8_t>& record : Read(catalogue::SVD::KEYSVD01)) {
    amounts.push_back(AmountText(record.data(), catalogue::SVD::MONTOCOMISION));
  }
  EXPECT_THAT(amounts, ::testing::UnorderedElementsAre("0.01", "0.01", "1", "1.5", "1.5"));
  ExpectTotals(before_, 1000);
  EXPECT_THAT(LinesOfFile("ReconverTOT.csv"),
              Contains("servidores;CFSERVID.VQF;SVD:MONTOCOMISION;4999,98;4,02;4,9999800;"
                       "-0,9799800;2;5;0;"));
  ExpectNewCurrency(Parameters(), "1000");
  EXPECT_EQ(report_.records, 16 * kRecordsPerTable);
  EXPECT_THAT(report_.log, ::testing::ElementsAreArray(CleanLog({})));
  ASSERT_FALSE(report_.status.empty());
  EXPECT_THAT(report_.status.back(), StartsWith("*** Fin del Procesamiento "));
}

// A backup closes every record file of the program, the parameters table's among them; a
// run after it opens that file again and writes the new currency.
TEST_F(ConversionRun, RunAfterTheFilesWereClosedForABackupWritesTheParameters) {
  const std::string first = "2026-12-12 10:00:00.00";
  ASSERT_TRUE(Run(RunKind{first, "", false}).whole);
  CloseOwnRecordFiles();
  std::vector<uint8_t> old_currency(LayoutOf(Table::ParameML).length);
  library::ClearRecord(LayoutOf(Table::ParameML), old_currency.data());
  SetParameters(old_currency.data(), "Bs", "1", 1);
  Write(Table::ParameML, {old_currency});
  const RunOutcome again = Run(RunKind{"2026-12-12 10:05:00.00", first, false});
  EXPECT_TRUE(again.whole) << again.undone;
  ExpectNewCurrency(Parameters());
}

}  // namespace
}  // namespace app
