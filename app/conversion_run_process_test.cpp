// The conversion run in processes of its own (testing/conversion_child_main.cpp): killed
// and continued, two stations racing, damaged records, indexes and files and failing disks
// met in the child (under the sanitizer build any fault of memory ends it with a report and
// a failing exit code), and the whole program with a table it cannot convert. Each then
// continued with no window in this process, every amount converted once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/conversion_run.h"
#include "app/conversion_tables.h"
#include "app/main_window.h"
#include "app/program_run.h"
#include "app/testing/conversion_fixture.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/generated/fields.h"
#include "catalogue/table_managers.h"
#include "platform/files/test_process.h"
#include "platform/files/test_sql.h"
#include "platform/runtime/test_support.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using catalogue::Table;
using runtime::test::ReadWholeFile;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace app::test;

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

}  // namespace
}  // namespace app
