// The conversion window, headless: its questions before a run, its log list and status
// line while it runs, the box that ends it, the run button; and a person running the
// conversion through the program's windows. What the run itself writes is tested in
// conversion_run_test.cpp.
#include "app/ejecuta_proceso.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/conversion_tables.h"
#include "app/main_window.h"
#include "app/program_run.h"
#include "app/testing/conversion_fixture.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/generated/fields.h"
#include "catalogue/modules.h"
#include "catalogue/table_managers.h"
#include "platform/files/test_process.h"
#include "platform/ui/headless/headless_backend.h"
#include "tools/demo_suite.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using catalogue::Table;
using runtime::Decimal;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace app::test;

constexpr const char* kModule = "Dinarvex$Dinvx004";

class ConversionWindow : public ConversionSuite {
 protected:
  // The log list as the window showed it last.
  std::vector<std::string> Log() {
    const ui::ShownWindow* shown = screen_.Shown(kModule);
    return shown == nullptr ? std::vector<std::string>{} : shown->Control("?LIST2").rows;
  }

  // Presses the run button and answers "Si" to the one question of a new pass.
  void RunConversion() {
    screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("Aceptar");
    EjecutaProceso();
    EXPECT_THAT(screen_.errors(), ::testing::IsEmpty());
  }
};

TEST_F(ConversionWindow, RunAsksFirstShowsItsProgressAndEndsWithItsBox) {
  Write(Table::Servidores, {});
  before_[Table::Servidores].clear();
  RunConversion();
  EXPECT_THAT(Log(), ::testing::ElementsAreArray(CleanLog({Table::Servidores})));
  ASSERT_EQ(screen_.messages().size(), 2u);
  EXPECT_EQ(screen_.messages()[0].box.text, "¿Desea ejecutar este proceso?");
  EXPECT_EQ(screen_.messages()[0].box.default_button, 2);
  EXPECT_EQ(screen_.messages()[1].box.text, "Fin del proceso");
  EXPECT_EQ(screen_.messages()[1].box.caption, "Información");
  EXPECT_FALSE(screen_.Shown(kModule)->Control("?BTN_EJECUTAR").visible);
  // The first record of each table shows in the status line; Bancos' header does not.
  const std::vector<std::string> status = screen_.History(kModule, "?LOC:MENSABASE");
  EXPECT_THAT(status, Contains("  --> Procesando R0 C R0"));
  EXPECT_THAT(status, ::testing::Not(Contains("+Convirtiendo Bancos")));
  EXPECT_THAT(status, Contains("+Convirtiendo servidores"));
  for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
}

TEST_F(ConversionWindow, ReopenedWindowShowsTheRunButtonAgain) {
  RunConversion();
  screen_.CloseBox();
  EjecutaProceso();
  EXPECT_TRUE(screen_.Shown(kModule)->Control("?BTN_EJECUTAR").visible);
  EXPECT_THAT(Log(), ::testing::IsEmpty());
}

TEST_F(ConversionWindow, NoLeavesEveryFileUntouched) {
  const std::vector<uint8_t> parameters = Parameters();
  screen_.Click("?BTN_EJECUTAR").Answer("No");
  EjecutaProceso();
  for (const ConvertedTable& t : ConvertedTables()) ExpectUntouched(t);
  EXPECT_EQ(Parameters(), parameters);
  EXPECT_THAT(Log(), ::testing::IsEmpty());
  EXPECT_TRUE(screen_.Shown(kModule)->Control("?BTN_EJECUTAR").visible);
}

TEST_F(ConversionWindow, ConvertedDataAskAgainWithNoAsDefault) {
  std::vector<uint8_t> parameters = Parameters();
  SetParameters(parameters.data(), "BsS", "100000", 0);
  Write(Table::ParameML, {parameters});

  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("No");
  EjecutaProceso();
  ASSERT_EQ(screen_.messages().size(), 2u);
  EXPECT_THAT(screen_.messages()[1].box.text, StartsWith("Los datos parecen convertidos ya"));
  EXPECT_EQ(screen_.messages()[1].box.default_button, 2);
  for (const ConvertedTable& t : ConvertedTables()) ExpectUntouched(t);
  EXPECT_EQ(Parameters(), parameters);

  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("Si").Answer("Aceptar");
  EjecutaProceso();
  EXPECT_EQ(screen_.messages().back().box.text, "Fin del proceso");
  for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
}

// A run that left a table and was killed before it wrote the parameters record: the next
// press asks whether to continue the pass, naming after its count the unfinished table and
// the parameters, one line each; "No" writes nothing, "Si" continues, and every record of
// every table ends up converted once.
TEST_F(ConversionWindow, ContinuationQuestionNamesWhatIsLeftAndNoWritesNothing) {
  Sql(Table::Movbanco,
      "CREATE TRIGGER refuse BEFORE UPDATE ON records BEGIN SELECT RAISE(ABORT, 'no'); END;");
  files::test::TestProcess run(CONVERSION_CHILD,
                               {"run", suite_.string(), "status:*** Fin del Procesamiento"});
  ASSERT_TRUE(run.EndedByKill());
  Sql(Table::Movbanco, "DROP TRIGGER refuse");

  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("No");
  EjecutaProceso();
  ASSERT_EQ(screen_.messages().size(), 2u);
  const ui::MessageBox& question = screen_.messages()[1].box;
  const size_t first_line_end = question.text.find('\n');
  EXPECT_THAT(
      question.text.substr(0, first_line_end),
      FullyMatches(
          "La conversión anterior no terminó: comenzó el .* y convirtió [0-9]+ registros\\."));
  EXPECT_EQ(
      question.text.substr(first_line_end + 1),
      UnfinishedLine(11, "5 registros quedaron sin convertir (no se pudieron leer o escribir)") +
          "\nparámetros (CFPARAME.VQF): aún no tienen la moneda BsS y el factor 100000\n"
          "¿Desea continuarla? Solo se convertirán los registros que aún no se convirtieron.");
  EXPECT_EQ(question.icon, ui::Icon::Exclamation);
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"&Si", "&No"}));
  EXPECT_EQ(question.default_button, 1);
  EXPECT_THAT(Log(), ::testing::IsEmpty());
  ExpectUntouched(ConvertedTables()[11]);

  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("Si").Answer("Aceptar");
  EjecutaProceso();
  EXPECT_THAT(screen_.errors(), ::testing::IsEmpty());
  EXPECT_EQ(screen_.messages().back().box.text, "Fin del proceso");
  EXPECT_THAT(Log(), Contains(StartsWith("Continúa la conversión que comenzó el ")));
  for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
  ExpectNewCurrency(Parameters());
}

// The question that offers to continue says what to do first about a table whose file is
// damaged: continuing as it is would meet the damage again.
TEST_F(ConversionWindow, ContinuationQuestionSaysWhatToDoFirstAboutADamagedFile) {
  const std::string path = catalogue::DiskName(Table::Movbanco);
  const uintmax_t size = fs::file_size(path);
  fs::resize_file(path, size - 4096);
  RunConversion();
  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("No");
  EjecutaProceso();
  EXPECT_THAT(
      screen_.messages().back().box.text,
      HasSubstr("\nmovimiento bancos (BAMOVIMI.VQF): El archivo " + path + " está dañado: mide " +
                std::to_string(size - 4096) + " bytes y debería medir " + std::to_string(size) +
                "; antes de continuar, la copia de respaldo no tiene este archivo "
                "(CopiasREC/Dadm/BAMOVIMI.VQF): repárelo con la reparación de archivos "
                "del sistema\n"));
}

// A run that leaves a table ends with a box of its own, not the clean run's, with an
// exclamation: what the run says is left and what to do.
TEST_F(ConversionWindow, RunThatLeavesATableEndsWithABoxOfItsOwn) {
  fs::remove(catalogue::DiskName(Table::Movbanco));
  RunConversion();
  ASSERT_EQ(screen_.messages().size(), 2u);
  const ui::MessageBox& end = screen_.messages().back().box;
  EXPECT_EQ(end.caption, "Proceso incompleto");
  EXPECT_EQ(end.icon, ui::Icon::Exclamation);
  EXPECT_THAT(end.text, StartsWith("El proceso terminó, pero no convirtió todo: se convirtieron "
                                   "completas 15 de las 16 tablas.\n\n- movimiento bancos "
                                   "(BAMOVIMI.VQF): No se encontró su archivo."));
}

TEST_F(LoginSession, APersonLogsInAndRunsTheConversionThroughTheWindows) {
  LogIn();
  screen_.Click("?BTN_PROCESO").Click("?BTN_EJECUTAR").Answer("Si").Answer("Aceptar").CloseBox();
  screen_.Click("?SALIR").Answer("Si");
  EXPECT_EQ(RunProgram(&Main), 0);
  EXPECT_THAT(screen_.errors(), ::testing::IsEmpty());
  EXPECT_THAT(Log(), ::testing::ElementsAreArray(CleanLog({})));
  for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
  ExpectNewCurrency(Read(catalogue::PAR::KEYPAR01).at(0));
}

// The demo suite as tools/make_demo_suite lays it out: records in each of the sixteen
// tables, with negative, small and large amounts, which a run converts without an error.
TEST_F(LoginSession, DemoSuiteHoldsAmountsToConvertInEveryTable) {
  tools::DemoSuite demo = tools::StandardDemo(suite_.string());
  demo.records_per_table = tools::kDemoRecordsPerTable;
  ASSERT_EQ(tools::WriteDemoSuite(demo), "");
  bool negative = false, small = false, large = false;
  for (const ConvertedTable& t : ConvertedTables()) {
    const std::vector<std::vector<uint8_t>> records = Read(t.key);
    EXPECT_EQ(records.size(), size_t{tools::kDemoRecordsPerTable})
        << catalogue::Def(t.key.table).label;
    for (const std::vector<uint8_t>& record : records) {
      for (const catalogue::FieldRef& f : t.amounts) {
        const Decimal amount = Parse(AmountText(record.data(), f).c_str());
        negative = negative || amount < Decimal();
        small = small || (Decimal() < amount && amount < Decimal::FromInt(1000));
        large = large || Decimal::FromInt(1000000) < amount;
      }
    }
  }
  EXPECT_TRUE(negative && small && large);

  LogIn();
  screen_.Click("?BTN_PROCESO").Click("?BTN_EJECUTAR").Answer("Si").Answer("Aceptar").CloseBox();
  screen_.Click("?SALIR").Answer("Si");
  EXPECT_EQ(RunProgram(&Main), 0);
  EXPECT_THAT(Log(), ::testing::ElementsAreArray(CleanLog({})));
}

}  // namespace
}  // namespace app
