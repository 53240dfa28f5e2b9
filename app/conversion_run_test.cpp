// The conversion run in this process with no window watching it, as the conversion window
// starts it once a person has said "Si": what it writes into every record, its log, its
// control totals and the parameters record, what its end says, and what it leaves for a
// continued run when a write or a commit fails, a file is missing, held or only to be read,
// or the parameters record refuses its write. conversion_run_process_test.cpp runs it in
// processes of its own.
#include "app/conversion_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/backup_areas.h"
#include "app/conversion_progress.h"
#include "app/conversion_tables.h"
#include "app/globals.h"
#include "app/parameters_record.h"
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

TEST_F(ConversionRun, TableHeldByAnotherStationIsOneLineAndTheContinuedRunConvertsIt) {
  files::test::HoldingStation station(FILES_TEST_HELPER, catalogue::DiskName(Table::Movbanco));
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
