#include "app/ejecuta_proceso.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/backup_areas.h"
#include "app/conversion_progress.h"
#include "app/conversion_run.h"
#include "app/conversion_tables.h"
#include "app/fixture_amounts.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/program_run.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/generated/fields.h"
#include "catalogue/modules.h"
#include "catalogue/table_managers.h"
#include "platform/files/fault_vfs.h"
#include "platform/files/test_process.h"
#include "platform/files/test_sql.h"
#include "platform/files/test_walk.h"
#include "platform/library/field_value.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/test_regex.h"
#include "platform/runtime/test_support.h"
#include "platform/runtime/text.h"
#include "platform/ui/headless/headless_backend.h"
#include "tools/demo_suite.h"

namespace app {
namespace {

// A line that the regular expression matches whole. gmock's own MatchesRegex is a smaller
// dialect on Windows, without [] and {}.
::testing::Matcher<std::string> FullyMatches(const std::string& pattern) {
  return ::testing::Truly(
      [pattern](const std::string& line) { return std::regex_match(line, std::regex(pattern)); });
}

namespace fs = std::filesystem;
using catalogue::Table;
using runtime::Decimal;
using runtime::test::ReadWholeFile;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Old amounts and what they become.
struct Amount {
  const char* old_value;
  const char* new_value;
};
constexpr Amount kAmounts[] = {
    {"0", "0.01"},       {"999.99", "0.01"},      {"1000", "0.01"},         {"1500", "0.02"},
    {"1499.99", "0.01"}, {"234500", "2.35"},      {"876543210", "8765.43"}, {"-500", "-0.01"},
    {"-400", "0"},       {"7654321.89", "76.54"},
};
constexpr int kRecordsPerTable = 5;

Decimal Parse(const char* text) { return *Decimal::Parse(text); }

const files::RecordLayout& LayoutOf(Table table) { return catalogue::Def(table).layout; }

// Record i of a table: every LONG and SHORT field i - 2 (so keys hold negative values),
// every text field "R<i>", every byte i % 2, every amount one of kAmounts.
void FillRecord(Table table, int i, uint8_t* record) {
  const files::RecordLayout& layout = LayoutOf(table);
  library::ClearRecord(layout, record);
  int amount = i;
  for (const files::FieldDecl& f : layout.fields) {
    switch (f.type) {
      case files::FieldType::Long:
      case files::FieldType::Short: library::SetFieldNumber(f, record, i - 2); break;
      case files::FieldType::Byte: record[f.offset] = static_cast<uint8_t>(i % 2); break;
      case files::FieldType::CString:
      case files::FieldType::String:
        library::SetFieldText(f, record, std::string("R").append(std::to_string(i)));
        break;
      case files::FieldType::Decimal:
        if (f.places == 2 && f.digits >= 11) {
          ASSERT_TRUE(runtime::StoreDecimalField(
              record + f.offset, f.digits, f.places,
              Parse(kAmounts[amount++ % std::size(kAmounts)].old_value)));
        }
        break;
      default: break;
    }
  }
}

std::string AmountText(const uint8_t* record, const catalogue::FieldRef& f) {
  return *runtime::DecimalFieldText(record + f.offset, f.digits, f.places);
}
std::string AmountText(const uint8_t* record, const files::FieldDecl& f) {
  return *runtime::DecimalFieldText(record + f.offset, f.digits, f.places);
}

using test::FixtureAmounts;

// What the log and the boxes tell the person to do about a damaged file of the table
// `label` when the backup folder holds no copy of it, as in the tests' suite.
std::string RepairWithoutCopy(const std::string& label) {
  return "la copia de respaldo no tiene este archivo (CopiasREC/Dadm/" + label +
         ".VQF): repárelo con la reparación de archivos del sistema; luego pulse otra vez "
         "\"procesa conversión\" y continúe la conversión: convertirá solo lo que falta";
}

// A suite of the sixteen tables and the parameters table in a folder of its own, with the
// catalogue of this thread built over it and the parameters table open as the main window
// leaves it.
class ConversionSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The run writes its log into CopiasREC of the folder it runs in.
    previous_folder_ = fs::current_path();
    fs::current_path(dir_);
    ErrorManagerGlobal.emplace();
    catalogue::CatalogInit(*ErrorManagerGlobal);
    for (const ConvertedTable& t : ConvertedTables()) Name(t.key.table);
    Name(Table::ParameML);
    WriteSuite();
    ASSERT_EQ(catalogue::RelationManagerOf(Table::ParameML)->Open(), 0);
  }

  // The sixteen tables and a parameters record of the old currency, anew.
  void WriteSuite() {
    before_.clear();
    WriteTables();
    std::vector<uint8_t> parameters(LayoutOf(Table::ParameML).length);
    library::ClearRecord(LayoutOf(Table::ParameML), parameters.data());
    SetParameters(parameters.data(), "Bs", "1", 1);
    Write(Table::ParameML, {parameters});
  }

  // The table with `count` records instead, so that its run spans several commits.
  void Grow(Table table, int count) {
    std::vector<std::vector<uint8_t>>& records = before_[table];
    records.clear();
    for (int i = 0; i < count; ++i) {
      records.emplace_back(LayoutOf(table).length);
      FillRecord(table, i, records.back().data());
    }
    Write(table, records);
  }

  // The sixteen tables with kRecordsPerTable records each, under their disk names.
  void WriteTables() {
    for (const ConvertedTable& t : ConvertedTables()) {
      const Table table = t.key.table;
      std::vector<std::vector<uint8_t>>& records = before_[table];
      for (int i = 0; i < kRecordsPerTable; ++i) {
        records.emplace_back(LayoutOf(table).length);
        FillRecord(table, i, records.back().data());
      }
      Write(table, records);
    }
  }

  void TearDown() override {
    catalogue::RelationManagerOf(Table::ParameML)->Close();
    catalogue::CatalogKill();
    ErrorManagerGlobal.reset();
    fs::current_path(previous_folder_);
  }

  void Name(Table table) {
    catalogue::SetDiskName(table,
                           (dir_ / (std::string(catalogue::Def(table).label) + ".VQF")).string());
  }

  static void SetParameters(uint8_t* record, const char* currency, const char* factor,
                            uint8_t reconversion) {
    using namespace catalogue::PAR;
    const int32_t control = 1;
    std::memcpy(record + CONTROL.offset, &control, sizeof control);
    record[RECONVERSION.offset] = reconversion;
    runtime::WriteCStringField(record + NOMBREMONEDA.offset, NOMBREMONEDA.size, currency);
    ASSERT_TRUE(runtime::StoreDecimalField(record + FACTORCONVERSION.offset,
                                           FACTORCONVERSION.digits, FACTORCONVERSION.places,
                                           Parse(factor)));
  }

  // Replaces the table's file with one holding these records, through a file instance of
  // its own so that the catalogue's stays closed.
  void Write(Table table, const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> buffer(LayoutOf(table).length);
    files::KeyedFile file(LayoutOf(table), buffer.data());
    ASSERT_EQ(file.Create(catalogue::DiskName(table)), 0) << file.Detail();
    if (!file.IsOpen()) {
      ASSERT_EQ(file.Open(catalogue::DiskName(table)), 0) << file.Detail();
    }
    for (const std::vector<uint8_t>& record : records) {
      buffer = record;
      ASSERT_EQ(file.Add(), 0) << catalogue::Def(table).label << ": " << file.Detail();
    }
    ASSERT_EQ(file.Close(), 0);
  }

  // Runs SQL straight on the table's file, as another program would.
  static void Sql(Table table, const std::string& sql) {
    EXPECT_EQ(files::test::SqlFile(catalogue::DiskName(table)).Exec(sql), "");
  }

  // The table's records as the file holds them, in the order of the run's key; damaged
  // records are left out.
  std::vector<std::vector<uint8_t>> Read(const catalogue::KeyRef& key) {
    std::vector<uint8_t> buffer(LayoutOf(key.table).length);
    files::KeyedFile file(LayoutOf(key.table), buffer.data());
    std::vector<std::vector<uint8_t>> records;
    EXPECT_EQ(file.Open(catalogue::DiskName(key.table)), 0) << file.Detail();
    files::test::VisitRecords(file, key.index, [&] { records.push_back(buffer); });
    file.Close();
    return records;
  }

  // The parameters record as other stations see it: the main window's open file has
  // committed its writes once it is closed.
  std::vector<uint8_t> Parameters() {
    catalogue::RelationManagerOf(Table::ParameML)->Close();
    std::vector<uint8_t> record = Read(catalogue::PAR::KEYPAR01).at(0);
    EXPECT_EQ(catalogue::RelationManagerOf(Table::ParameML)->Open(), 0);
    return record;
  }

  // Every amount of every record converted once, every other byte as it was; the amounts
  // are the dictionary's.
  void ExpectConverted(const ConvertedTable& t) {
    const std::vector<files::FieldDecl>& amounts = FixtureAmounts(t.key.table);
    ASSERT_EQ(amounts.size(), t.amounts.size()) << catalogue::Def(t.key.table).label;
    const char* label = catalogue::Def(t.key.table).label;
    std::vector<std::vector<uint8_t>> after = Read(t.key);
    std::vector<std::vector<uint8_t>> before = before_[t.key.table];
    ASSERT_EQ(after.size(), before.size()) << label;
    for (size_t r = 0; r < after.size(); ++r) {
      // Records are matched by content outside the amounts: the fixture's records differ
      // in every text.
      std::vector<uint8_t> expected;
      for (const std::vector<uint8_t>& b : before) {
        std::vector<uint8_t> masked_b = b, masked_a = after[r];
        for (const files::FieldDecl& f : amounts) {
          std::memset(masked_b.data() + f.offset, 0, f.size);
          std::memset(masked_a.data() + f.offset, 0, f.size);
        }
        if (masked_a == masked_b) expected = b;
      }
      ASSERT_FALSE(expected.empty()) << label << ": record " << r << " changed outside its amounts";
      for (const files::FieldDecl& f : amounts) {
        const std::string old_value = AmountText(expected.data(), f);
        std::string new_value;
        for (const Amount& a : kAmounts) {
          if (Parse(a.old_value) == Parse(old_value.c_str())) new_value = a.new_value;
        }
        EXPECT_EQ(AmountText(after[r].data(), f), new_value) << label << " " << f.name;
      }
    }
  }

  void ExpectUntouched(const ConvertedTable& t) {
    const std::vector<std::vector<uint8_t>> after = Read(t.key);
    const std::vector<std::vector<uint8_t>>& before = before_[t.key.table];
    EXPECT_EQ(after.size(), before.size()) << catalogue::Def(t.key.table).label;
    for (const std::vector<uint8_t>& record : after) {
      EXPECT_NE(std::find(before.begin(), before.end(), record), before.end())
          << catalogue::Def(t.key.table).label;
    }
  }

  // The log list as the window showed it last.
  std::vector<std::string> Log() {
    const ui::ShownWindow* shown = screen_.Shown("Dinarvex$Dinvx004");
    return shown == nullptr ? std::vector<std::string>{} : shown->Control("?LIST2").rows;
  }
  std::string Status() {
    return screen_.Shown("Dinarvex$Dinvx004")->Control("?LOC:MENSABASE").text;
  }

  // The log a run writes when every table converts; `empty` tables get the empty line.
  static std::vector<::testing::Matcher<std::string>> CleanLog(const std::vector<Table>& empty) {
    std::vector<::testing::Matcher<std::string>> lines;
    lines.push_back(
        FullyMatches("Comienza el proceso de reconversión monetaria\\.\\.\\.\\."
                     "[0-9]{2}/[0-9]{2}/[0-9]{4}[0-9]{2}:[0-9]{2}[AP]M"));
    for (const ConvertedTable& t : ConvertedTables()) {
      lines.push_back(t.header);
      if (std::find(empty.begin(), empty.end(), t.key.table) != empty.end()) {
        lines.push_back("   <--- ARCHIVO VACIO --->");
      }
    }
    lines.push_back(FullyMatches(
        "\\*\\*\\* Fin del Procesamiento [0-9]{2}/[0-9]{2}/[0-9]{4}[0-9]{2}:[0-9]{2}[AP]M"));
    return lines;
  }

  void RunConversion() {
    screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("Aceptar");
    EjecutaProceso();
    EXPECT_THAT(screen_.errors(), ::testing::IsEmpty());
  }

  // A run that continues the one before: the question is asked, naming after its count
  // the unfinished tables, one line each, and answered "Si"; every record of every table
  // ends up converted once.
  void ContinueAndExpectEverythingConverted(const std::vector<std::string>& unfinished) {
    const size_t asked = screen_.messages().size();
    screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("Si").Answer("Aceptar");
    EjecutaProceso();
    EXPECT_THAT(screen_.errors(), ::testing::IsEmpty());
    ASSERT_EQ(screen_.messages().size(), asked + 3);
    const ui::MessageBox& question = screen_.messages()[asked + 1].box;
    const size_t first_line_end = question.text.find('\n');
    EXPECT_THAT(
        question.text.substr(0, first_line_end),
        FullyMatches(
            "La conversión anterior no terminó: comenzó el .* y convirtió [0-9]+ registros\\."));
    std::string rest;
    for (const std::string& line : unfinished) rest += line + "\n";
    EXPECT_EQ(
        question.text.substr(first_line_end + 1),
        rest + "¿Desea continuarla? Solo se convertirán los registros que aún no se convirtieron.");
    EXPECT_EQ(question.icon, ui::Icon::Exclamation);
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"&Si", "&No"}));
    EXPECT_EQ(question.default_button, 1);
    EXPECT_THAT(Log(), Contains(StartsWith("Continúa la conversión que comenzó el ")));
    for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
    const std::vector<uint8_t> parameters = Parameters();
    using namespace catalogue::PAR;
    EXPECT_EQ(AmountText(parameters.data(), FACTORCONVERSION), "100000");
    EXPECT_EQ(runtime::ReadCStringField(parameters.data() + NOMBREMONEDA.offset, NOMBREMONEDA.size),
              "BsS");
  }

  // The continuation question's line for the run's table number i (0 for the first).
  static std::string UnfinishedLine(size_t i, const std::string& why) {
    const ConvertedTable& t = ConvertedTables()[i];
    return TableDescription(t) + " (" + catalogue::Def(t.key.table).label + ".VQF): " + why;
  }
  static constexpr const char* kNotYet =
      "sin convertir: la conversión no llegó a esta tabla o no pudo escribir en ella";
  static constexpr const char* kParametersLine =
      "parámetros (ParameML.VQF): aún no tienen la moneda BsS y el factor 100000";

  // The log lines that follow a table's header, up to the next header or the end line.
  std::vector<std::string> LinesOf(const std::string& header) {
    const std::vector<std::string> log = Log();
    std::vector<std::string> lines;
    auto line = std::find(log.begin(), log.end(), header);
    EXPECT_NE(line, log.end()) << header;
    if (line == log.end()) return lines;
    for (++line; line != log.end() && (*line)[0] != '+' && !line->starts_with("*** Fin"); ++line) {
      lines.push_back(*line);
    }
    return lines;
  }

  // A file of the run's folder CopiasREC, in code page 1252 with CR LF, as lines of text.
  std::vector<std::string> LinesOfFile(const char* name) {
    const std::string text = runtime::Cp1252ToUtf8(ReadWholeFile(copias_ / name));
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  std::vector<std::string> LogFileLines() { return LinesOfFile("ReconverPROC.log"); }

  using Records = std::map<Table, std::vector<std::vector<uint8_t>>>;
  // Every table's records as its file holds them now.
  Records Snapshot() {
    Records records;
    for (const ConvertedTable& t : ConvertedTables()) records[t.key.table] = Read(t.key);
    return records;
  }

  // ReconverTOT.csv holds, for each table and money field, what an accountant computes
  // from the records before the pass (`before`) and the files after it: the sums before
  // and after, the exact quotients' sum (by the run's `factor`) and the rounding
  // difference, the amounts from 0 up to 1000 (those the small-amount rule makes 0.01),
  // every record converted.
  void ExpectTotals(const Records& before, int factor = 100000) {
    const auto comma = [](const Decimal& value, int places) {
      std::string text = value.ToFixedText(places);
      std::replace(text.begin(), text.end(), '.', ',');
      return text;
    };
    std::vector<std::string> expected;
    for (const ConvertedTable& t : ConvertedTables()) {
      const std::vector<std::vector<uint8_t>> after = Read(t.key);
      const std::vector<std::vector<uint8_t>>& was = before.at(t.key.table);
      for (const files::FieldDecl& f : FixtureAmounts(t.key.table)) {
        Decimal sum_before = Decimal::FromInt(0), sum_after = Decimal::FromInt(0);
        int small = 0;
        for (const std::vector<uint8_t>& r : was) {
          const Decimal amount = Parse(AmountText(r.data(), f).c_str());
          sum_before = sum_before + amount;
          if (amount >= Decimal::FromInt(0) && amount < Decimal::FromInt(1000)) ++small;
        }
        for (const std::vector<uint8_t>& r : after)
          sum_after = sum_after + Parse(AmountText(r.data(), f).c_str());
        const Decimal exact = Decimal::Divide(sum_before, Decimal::FromInt(factor), 7);
        expected.push_back(std::string(t.header).substr(std::strlen("+Convirtiendo ")) + ";" +
                           runtime::FileNameOf(catalogue::DiskName(t.key.table)) + ";" + f.name +
                           ";" + comma(sum_before, 2) + ";" + comma(sum_after, 2) + ";" +
                           comma(exact, 7) + ";" + comma(sum_after - exact, 7) + ";" +
                           std::to_string(small) + ";" + std::to_string(after.size()) + ";0;");
      }
    }
    std::vector<std::string> csv = LinesOfFile("ReconverTOT.csv");
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv[0], "Tabla;Archivo;Campo;Suma antes;Suma después;Suma exacta (antes / " +
                          std::to_string(factor) +
                          ");Diferencia de redondeo;Montos llevados a 0,01;Registros convertidos;"
                          "Registros sin convertir;Observación");
    csv.erase(csv.begin());
    EXPECT_THAT(csv, ::testing::ElementsAreArray(expected));
  }

  const runtime::test::TestFolder folder_;
  const fs::path dir_ = folder_.path();
  fs::path copias_ = dir_ / "CopiasREC";  // the program's folder CopiasREC
  fs::path previous_folder_;
  ui::HeadlessBackend screen_;
  std::map<Table, std::vector<std::vector<uint8_t>>> before_;
};

TEST_F(ConversionSuite, ConvertsEveryAmountOnceAndRecordsTheNewFactor) {
  Write(Table::Servidores, {});
  before_[Table::Servidores].clear();
  RunConversion();

  for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
  const std::vector<uint8_t> parameters = Parameters();
  using namespace catalogue::PAR;
  EXPECT_EQ(parameters[RECONVERSION.offset], 0);
  EXPECT_EQ(AmountText(parameters.data(), FACTORCONVERSION), "100000");
  EXPECT_EQ(runtime::ReadCStringField(parameters.data() + NOMBREMONEDA.offset, NOMBREMONEDA.size),
            "BsS");

  EXPECT_THAT(Log(), ::testing::ElementsAreArray(CleanLog({Table::Servidores})));
  ExpectTotals(before_);
  EXPECT_THAT(
      LogFileLines(),
      Contains(FullyMatches("Totales de detalle documentos \\(DetMovML\\.VQF\\): 5 registros "
                            "convertidos, 0 sin convertir; montos antes [0-9]+,[0-9]{2}, "
                            "después [0-9]+,[0-9]{2}, diferencia de redondeo -?[0-9]+,[0-9]{7}")));
  ASSERT_EQ(screen_.messages().size(), 2u);
  EXPECT_EQ(screen_.messages()[0].box.text, "¿Desea ejecutar este proceso?");
  EXPECT_EQ(screen_.messages()[0].box.default_button, 2);
  EXPECT_EQ(screen_.messages()[1].box.text, "Fin del proceso");
  EXPECT_EQ(screen_.messages()[1].box.caption, "Información");
  EXPECT_FALSE(screen_.Shown("Dinarvex$Dinvx004")->Control("?BTN_EJECUTAR").visible);
  // The first record of each table shows in the status line; Bancos' header does not.
  const std::vector<std::string> status = screen_.History("Dinarvex$Dinvx004", "?LOC:MENSABASE");
  EXPECT_THAT(status, ::testing::Contains("  --> Procesando R0 C R0"));
  EXPECT_THAT(status, ::testing::Not(::testing::Contains("+Convirtiendo Bancos")));
  EXPECT_THAT(status, ::testing::Contains("+Convirtiendo servidores"));
}

// Converting converted data again is a new pass: its totals count what it divided, from
// zero, not what the pass before it did.
TEST_F(ConversionSuite, ConvertingAgainTotalsOnlyTheNewPass) {
  RunConversion();
  const Records converted = Snapshot();
  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("Si").Answer("Aceptar");
  EjecutaProceso();
  EXPECT_THAT(screen_.messages()[screen_.messages().size() - 2].box.text,
              StartsWith("Los datos parecen convertidos ya"));
  EXPECT_EQ(screen_.messages().back().box.text, "Fin del proceso");
  ExpectTotals(converted);
}

TEST_F(ConversionSuite, ReopenedWindowShowsTheRunButtonAgain) {
  RunConversion();
  screen_.CloseBox();
  EjecutaProceso();
  EXPECT_TRUE(screen_.Shown("Dinarvex$Dinvx004")->Control("?BTN_EJECUTAR").visible);
  EXPECT_THAT(Log(), ::testing::IsEmpty());
}

TEST_F(ConversionSuite, NoLeavesEveryFileUntouched) {
  const std::vector<uint8_t> parameters = Parameters();
  screen_.Click("?BTN_EJECUTAR").Answer("No");
  EjecutaProceso();
  for (const ConvertedTable& t : ConvertedTables()) ExpectUntouched(t);
  EXPECT_EQ(Parameters(), parameters);
  EXPECT_THAT(Log(), ::testing::IsEmpty());
  EXPECT_TRUE(screen_.Shown("Dinarvex$Dinvx004")->Control("?BTN_EJECUTAR").visible);
}

TEST_F(ConversionSuite, ConvertedDataAskAgainWithNoAsDefault) {
  std::vector<uint8_t> parameters = Parameters();
  SetParameters(parameters.data(), "BsS", "100000", 0);
  Write(Table::ParameML, {parameters});

  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("No");
  EjecutaProceso();
  ASSERT_EQ(screen_.messages().size(), 2u);
  EXPECT_THAT(screen_.messages()[1].box.text, ::testing::HasSubstr("convertidos ya"));
  EXPECT_EQ(screen_.messages()[1].box.default_button, 2);
  for (const ConvertedTable& t : ConvertedTables()) ExpectUntouched(t);
  EXPECT_EQ(Parameters(), parameters);

  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("Si").Answer("Aceptar");
  EjecutaProceso();
  for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
}

// A missing file logs as an empty table does, and its table is named unconverted at the end:
// whether it had records nobody knows.
TEST_F(ConversionSuite, MissingFileIsLoggedAsEmptyAndNamedUnconverted) {
  fs::remove(catalogue::DiskName(Table::Conbanco));
  RunConversion();
  const std::vector<std::string> log = Log();
  const auto header = std::find(log.begin(), log.end(), "+Convirtiendo contabilidad banco");
  ASSERT_NE(header, log.end());
  ASSERT_LT(header + 2, log.end());
  EXPECT_THAT(header[1],
              ::testing::StartsWith("**** Ha ocurrido un error para contabilidad bancos: "));
  EXPECT_THAT(header[1], ::testing::HasSubstr(catalogue::DiskName(Table::Conbanco)));
  EXPECT_EQ(header[2], "   <--- ARCHIVO VACIO --->");
  EXPECT_EQ(log.size(), 18u + 3u);
  // Whole in the log on disk; the log list keeps 210 characters of a line.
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

  // The run was complete: the next press asks the question on converted data.
  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("No");
  EjecutaProceso();
  EXPECT_THAT(screen_.messages().back().box.text, StartsWith("Los datos parecen convertidos ya"));
}

TEST_F(ConversionSuite, EveryFailedWriteGetsItsLineAndTheRecordKeepsItsValues) {
  Sql(Table::Movbanco,
      "CREATE TRIGGER refuse BEFORE UPDATE ON records BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  RunConversion();
  const std::vector<std::string> log = Log();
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

// The tests' second process (app/conversion_child_main.cpp).
class Child : public files::test::TestProcess {
 public:
  explicit Child(std::vector<std::string> args) : TestProcess(CONVERSION_CHILD, std::move(args)) {}
};

// Another station in a write on a table's file.
using Station = files::test::HoldingStation;

struct KillPoint {
  const char* name;
  const char* point;       // as conversion_child takes it
  bool in_details;         // killed inside DetMovML, the run's table 6
  size_t first_not_begun;  // the first table the killed run did not begin; 16: none
};

class KilledRun : public ConversionSuite, public ::testing::WithParamInterface<KillPoint> {};

// A run killed with SIGKILL, then run again with "Si": every amount converted once, and
// the log on disk tells how far the killed run got.
TEST_P(KilledRun, ContinuedRunConvertsEveryAmountExactlyOnce) {
  Grow(Table::DetMovML, 400);  // its writes span several commits
  Child run({"run", dir_.string(), GetParam().point});
  ASSERT_TRUE(run.EndedByKill());

  std::vector<std::string> unfinished;
  if (GetParam().in_details)
    unfinished.push_back(UnfinishedLine(6, "la conversión no terminó esta tabla"));
  for (size_t i = GetParam().first_not_begun; i < ConvertedTables().size(); ++i) {
    unfinished.push_back(UnfinishedLine(i, kNotYet));
  }
  unfinished.push_back(kParametersLine);
  ContinueAndExpectEverythingConverted(unfinished);
  ExpectTotals(
      before_);  // the killed run's committed sums and the continued run's, each record once

  // Both runs' lines, in code page 1252 with CR LF.
  const std::string log = ReadWholeFile(dir_ / "CopiasREC" / "ReconverPROC.log");
  const std::string start = "Comienza el proceso de reconversi\xF3n monetaria....";
  const size_t first = log.find(start);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find(start, first + 1), std::string::npos);
  EXPECT_NE(log.find("\r\n+Convirtiendo detalle documentos\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\nContin\xFA"
                     "a la conversi\xF3n que comenz\xF3 el "),
            std::string::npos);
  EXPECT_EQ(log.find("\n\n"), std::string::npos);

  // Converted whole: a further run asks the question on converted data.
  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("No");
  EjecutaProceso();
  EXPECT_THAT(screen_.messages().back().box.text, StartsWith("Los datos parecen convertidos ya"));
}

INSTANTIATE_TEST_SUITE_P(
    Points, KilledRun,
    ::testing::Values(
        KillPoint{"MidTable", "yield:250", true, 7},  // the 220th of DetMovML's records
        KillPoint{"BetweenTables", "status:+Convirtiendo historico productos", false, 7},
        KillPoint{"AtTheEndBeforeTheParameters", "status:*** Fin del Procesamiento", false, 16}),
    [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

// What one station was told by the boxes of a racing run, one box a line.
std::vector<std::string> Told(Child& station) {
  std::vector<std::string> lines;
  for (std::string line = station.ReadLine(); !line.empty(); line = station.ReadLine())
    lines.push_back(line);
  EXPECT_EQ(station.Wait(), 0);
  return lines;
}

// Two stations press "Si" on one suite at nearly the same moment, 0 to 49 ms apart, each a
// process of its own: every amount is divided once. The station that comes second is told
// that a conversion runs at another station, or, once that one has ended, that the data
// look converted already; only one ends with "Fin del proceso".
class StationRace : public ConversionSuite {
 protected:
  void ExpectOneConversion(const std::vector<std::string>& first,
                           const std::vector<std::string>& second, int* refused) {
    for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
    const std::vector<uint8_t> parameters = Read(catalogue::PAR::KEYPAR01).at(0);
    using namespace catalogue::PAR;
    EXPECT_EQ(AmountText(parameters.data(), FACTORCONVERSION), "100000");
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
    Child first({"race", dir_.string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    Child second({"race", dir_.string()});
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

class FailedCommit : public ConversionSuite, public ::testing::WithParamInterface<CommitFault> {};

// The records of a write that cannot be committed are named in the log and left for the
// continued run, which converts them once.
TEST_P(FailedCommit, RecordsAreReportedAndTheContinuedRunConvertsThem) {
  files::test::FaultVfs vfs;
  vfs.Fail(catalogue::DiskName(Table::CpdocuML) + "-journal", GetParam().fault,
           1);  // the run's first commit goes through
  RunConversion();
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
  EXPECT_NE(ReadWholeFile(dir_ / "CopiasREC" / "ReconverPROC.log")
                .find(catalogue::DiskName(Table::CpdocuML)),
            std::string::npos);
  const std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(
      log[log.size() - 2],
      "**** Quedaron sin convertir 5 registros de documentos; al ejecutar el proceso otra vez se convertirán");
  const ui::MessageBox& end = screen_.messages().back().box;
  EXPECT_EQ(end.icon, ui::Icon::Exclamation);
  EXPECT_THAT(end.text,
              HasSubstr("\n- documentos (CpdocuML.VQF): Quedaron sin convertir 5 registros. "));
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
    [](const ::testing::TestParamInfo<CommitFault>& info) { return std::string(info.param.name); });

enum class RecordDamage { kShort, kAmount };

class DamagedRecord : public ConversionSuite, public ::testing::WithParamInterface<RecordDamage> {
 protected:
  // The lines the runs so far wrote into the log on disk, from the last run's start on.
  std::vector<std::string> LastRunLines() {
    const std::vector<std::string> log = LogFileLines();
    auto start = log.end();
    for (auto line = log.begin(); line != log.end(); ++line) {
      if (line->starts_with("Comienza el proceso")) start = line;
    }
    return {start, log.end()};
  }
};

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
  Child run({"run", dir_.string(), "end"});
  ASSERT_EQ(run.Wait(), 0);

  const std::string repair = "; el archivo está dañado: " + RepairWithoutCopy("DetMovML");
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
  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("Si").Answer("Aceptar");
  EjecutaProceso();
  EXPECT_THAT(screen_.errors(), ::testing::IsEmpty());
  log = LastRunLines();
  header = std::find(log.begin(), log.end(), t.header);
  ASSERT_LT(header + 2, log.end());
  EXPECT_EQ(header[1], damaged_line);
  EXPECT_EQ(header[2], ConvertedTables()[7].header);
  EXPECT_EQ(log[log.size() - 2],
            "**** Quedó sin convertir 1 registro dañado de detalle documentos" + repair);
  const std::string told = screen_.messages().back().box.text;
  EXPECT_THAT(told, HasSubstr("(DetMovML.VQF): Quedó sin convertir 1 registro. "));
  EXPECT_THAT(told, HasSubstr(" La copia de respaldo no tiene este archivo (CopiasREC/Dadm/"
                              "DetMovML.VQF): repárelo"));
  EXPECT_THAT(told, ::testing::Not(HasSubstr("Quite la causa")));

  Sql(t.key.table, "UPDATE records SET data = x'" + whole + "' WHERE id = 3");
  ContinueAndExpectEverythingConverted(
      {UnfinishedLine(6, "1 registro quedó sin convertir (no se pudo leer o escribir)")});
  ExpectTotals(before_);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedRecord,
                         ::testing::Values(RecordDamage::kShort, RecordDamage::kAmount),
                         [](const ::testing::TestParamInfo<RecordDamage>& info) {
                           return info.param == RecordDamage::kShort ? "ShortRecord"
                                                                     : "DamagedAmount";
                         });

// The question that offers to continue says what to do first about a table whose file is
// damaged: continuing as it is would meet the damage again.
TEST_F(ConversionSuite, ContinuationQuestionSaysWhatToDoFirstAboutADamagedFile) {
  const std::string path = catalogue::DiskName(Table::Movbanco);
  const uintmax_t size = fs::file_size(path);
  fs::resize_file(path, size - 4096);
  RunConversion();
  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("No");
  EjecutaProceso();
  EXPECT_THAT(
      screen_.messages().back().box.text,
      HasSubstr("\nmovimiento bancos (Movbanco.VQF): El archivo " + path + " está dañado: mide " +
                std::to_string(size - 4096) + " bytes y debería medir " + std::to_string(size) +
                "; antes de continuar, la copia de respaldo no tiene este archivo "
                "(CopiasREC/Dadm/Movbanco.VQF): repárelo con la reparación de archivos "
                "del sistema\n"));
}

TEST_F(ConversionSuite, TableHeldByAnotherStationIsOneLineAndTheContinuedRunConvertsIt) {
  Station station(FILES_TEST_HELPER, catalogue::DiskName(Table::Movbanco));
  ASSERT_TRUE(station.Holds());
  RunConversion();
  EXPECT_THAT(LinesOf("+Convirtiendo movimiento bancos"),
              ::testing::ElementsAre(StartsWith(
                  "**** Ha ocurrido un error movimiento bancos: El archivo " +
                  catalogue::DiskName(Table::Movbanco) + " está tomado por otra estación")));
  EXPECT_THAT(
      Log(),
      Contains(
          "**** Quedaron sin convertir 5 registros de movimiento bancos; al ejecutar el proceso otra "
          "vez se convertirán"));
  EXPECT_EQ(Log().size(), 18u + 2u);
  ExpectUntouched(ConvertedTables()[11]);
  station.Kill();

  // "No" to continuing writes nothing.
  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("No");
  EjecutaProceso();
  EXPECT_THAT(screen_.messages().back().box.text, StartsWith("La conversión anterior no terminó"));
  EXPECT_THAT(Log(), ::testing::IsEmpty());
  ExpectUntouched(ConvertedTables()[11]);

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

class UnwritableAtStart : public ConversionSuite, public ::testing::WithParamInterface<StartFault> {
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
  std::vector<std::string> args{"run", dir_.string(), "end"};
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
                RepairWithoutCopy("Movbanco")},
        StartFault{
            "HeldWithReadersKeptOut",
            {},
            true,
            StartFault::kNone,
            "El archivo PATH está tomado por otra estación, que lo mantiene en una escritura",
            "**** Quedaron sin convertir registros de movimiento bancos, que no pudieron contarse; al ejecutar el "
            "proceso otra vez se convertirán"}),
    [](const ::testing::TestParamInfo<StartFault>& info) { return std::string(info.param.name); });

struct IndexDamageCase {
  const char* name;
  size_t position;  // of the table in the run
  int key_number;   // of the damaged index, from 1
  files::test::IndexDamage damage;
};

class DamagedIndex : public ConversionSuite, public ::testing::WithParamInterface<IndexDamageCase> {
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
  Child run({"run", dir_.string(), "end"});
  ASSERT_EQ(run.Wait(), 0);

  const std::vector<std::string> log = LogFileLines();
  const auto header = std::find(log.begin(), log.end(), t.header);
  ASSERT_LT(header + 2, log.end());
  const std::string named =
      std::string(t.error_prefix) + "El archivo " + path +
      " está dañado: no pasó la comprobación de integridad (el índice records_key" +
      std::to_string(c.key_number);
  const std::string label = catalogue::Def(t.key.table).label;
  if (walked) {
    EXPECT_THAT(header[1], StartsWith(named));
    EXPECT_EQ(header[2], c.position + 1 < ConvertedTables().size()
                             ? std::string(ConvertedTables()[c.position + 1].header)
                             : log[log.size() - 2]);
    EXPECT_EQ(
        log[log.size() - 2],
        "**** Quedaron sin convertir registros de " + TableDescription(t) +
            ", que no pudieron contarse; el archivo está dañado: " + RepairWithoutCopy(label));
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
  // Converted whole, and only then: a further run asks the question on converted data.
  screen_.Click("?BTN_EJECUTAR").Answer("Si").Answer("No");
  EjecutaProceso();
  EXPECT_THAT(screen_.messages().back().box.text, StartsWith("Los datos parecen convertidos ya"));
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
    [](const ::testing::TestParamInfo<IndexDamageCase>& info) {
      return std::string(info.param.name);
    });

enum class ParametersFault { kMissingRecord, kRefusedWrite, kFailedCommit };

class FailedParameters : public ConversionSuite,
                         public ::testing::WithParamInterface<ParametersFault> {};

// Whatever keeps the parameters record from being written is shown, and nothing of it
// is left half written.
TEST_P(FailedParameters, UpdateFailureIsShownInTheStatusLine) {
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
  RunConversion();
  EXPECT_EQ(Status(), "Ha ocurrido un error actualizando PARAMEML -->" + text);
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
                                           ParametersFault::kFailedCommit));

// What keeps a run from converting everything, as a person meets it: movimiento bancos'
// file gone, only to be read, cut short, damaged, on a full disk, or the parameters record
// refusing its write.
enum class RunFault { kMissing, kReadOnly, kCutShort, kDamaged, kFullDisk, kParameters };

struct FailedRunCase {
  const char* name;
  RunFault fault;
  int whole;           // tables converted whole
  std::string undone;  // what the box says of the table or the parameters; PATH is the file
};

class FailedRun : public ConversionSuite, public ::testing::WithParamInterface<FailedRunCase> {};

// What the box tells the person to do about a table left.
constexpr const char* kRunAgain =
    " Quite la causa y ejecute el proceso otra vez: convertirá solo los registros que falten.";
const std::string kRepair = " L" + RepairWithoutCopy("Movbanco").substr(1) + ".";

// The run ends with a box of its own, not the clean run's: how many tables converted whole,
// then the table by the name its log line gives it, with its file, what happened and what
// to do; the driver's English words only in parentheses.
TEST_P(FailedRun, EndsWithABoxThatSaysWhatIsLeftAndWhatToDo) {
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
  RunConversion();
  vfs.Clear();

  ASSERT_EQ(screen_.messages().size(), 2u);
  const ui::MessageBox& end = screen_.messages().back().box;
  EXPECT_EQ(end.caption, "Proceso incompleto");
  EXPECT_EQ(end.icon, ui::Icon::Exclamation);
  std::string undone = c.undone;
  for (const auto& [token, value] : std::vector<std::pair<std::string, std::string>>{
           {"PATH", path},
           {"PARAMETERS", catalogue::DiskName(Table::ParameML)},
           {"CUT", std::to_string(size - 4096)},
           {"WHOLE", std::to_string(size)}}) {
    if (const size_t at = undone.find(token); at != std::string::npos)
      undone.replace(at, token.size(), value);
  }
  EXPECT_EQ(end.text, "El proceso terminó, pero no convirtió todo: se convirtieron completas " +
                          std::to_string(c.whole) + " de las 16 tablas.\n" + undone +
                          "\n\nEl detalle está en CopiasREC/ReconverPROC.log y los totales de "
                          "control, en CopiasREC/ReconverTOT.csv.");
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
            "\n- movimiento bancos (Movbanco.VQF): No se encontró su archivo. Si la tabla tiene datos, revise que "
            "la carpeta de datos sea la correcta y ponga su archivo en PATH; luego pulse otra vez \"procesa "
            "conversión\" y continúe la conversión: convertirá solo lo que falta."},
        FailedRunCase{
            "ReadOnly", RunFault::kReadOnly, 15,
            "\n- movimiento bancos (Movbanco.VQF): Quedaron sin convertir 5 registros. El sistema solo permite "
            "leer el archivo PATH; no puede escribirse en él." +
                std::string(kRunAgain)},
        FailedRunCase{
            "CutShort", RunFault::kCutShort, 15,
            "\n- movimiento bancos (Movbanco.VQF): Quedaron sin convertir registros, que no pudieron contarse. "
            "El archivo PATH está dañado: mide CUT bytes y debería medir WHOLE." +
                kRepair},
        FailedRunCase{
            "Damaged", RunFault::kDamaged, 15,
            "\n- movimiento bancos (Movbanco.VQF): Quedaron sin convertir registros, que no pudieron contarse. "
            "El archivo PATH está dañado: no pasó la comprobación de integridad (el índice records_key1 no "
            "corresponde a la tabla: una entrada señala a otro registro o a ninguno, o no lleva la clave de "
            "su registro)." +
                kRepair},
        FailedRunCase{
            "FullDisk", RunFault::kFullDisk, 15,
            "\n- movimiento bancos (Movbanco.VQF): Quedaron sin convertir 5 registros. No queda espacio en el "
            "disco del archivo PATH (database or disk is full)." +
                std::string(kRunAgain)},
        FailedRunCase{
            "ParametersNotWritable", RunFault::kParameters, 16,
            "\nNo se actualizaron los parámetros (ParameML.VQF): Error de sistema de archivos en PARAMETERS "
            "(no). Quite la causa y ejecute el proceso otra vez: escribirá la moneda BsS y el factor 100000 "
            "sin dividir otra vez ningún monto."}),
    [](const ::testing::TestParamInfo<FailedRunCase>& info) {
      return std::string(info.param.name);
    });

// The whole program in a demo suite holding the sixteen tables: a person logs in, opens the
// conversion window and runs it.
class LoginSession : public ConversionSuite {
 protected:
  void SetUp() override {
    LayOutSuite();
    fs::create_directories(dir_ / "run");
    runtime::test::SetEnvironment("XDG_RUNTIME_DIR", (dir_ / "run").string());
    previous_folder_ = fs::current_path();
    fs::current_path(dir_ / "Dinarvex");
    copias_ = dir_ / "Dinarvex" / "CopiasREC";
  }
  void TearDown() override {
    fs::current_path(previous_folder_);
    runtime::test::UnsetEnvironment("XDG_RUNTIME_DIR");
  }

  // The demo suite, with the run's tables as WriteTables lays them out.
  void LayOutSuite() {
    ASSERT_EQ(tools::WriteDemoSuite(tools::StandardDemo(dir_.string())), "");
    for (const catalogue::DiskFile& disk : catalogue::DiskFiles()) {
      if (disk.folder == catalogue::Folder::RutaDatos) {
        catalogue::SetDiskName(disk.table, (dir_ / "Dadm" / disk.file).string());
      }
    }
    before_.clear();
    WriteTables();
  }
};

TEST_F(LoginSession, APersonLogsInAndRunsTheConversionThroughTheWindows) {
  screen_.Type("?GLO:CODUSER", "DEMO")
      .Tab()
      .Type("?LOC:CLAVE", "demo123")
      .Tab()
      .Click("?BTN_INICIAR");
  screen_.Click("?BTN_PROCESO").Click("?BTN_EJECUTAR").Answer("Si").Answer("Aceptar").CloseBox();
  screen_.Click("?SALIR").Answer("Si");
  EXPECT_EQ(RunProgram(&Main), 0);
  EXPECT_THAT(screen_.errors(), ::testing::IsEmpty());
  EXPECT_THAT(Log(), ::testing::ElementsAreArray(CleanLog({})));
  for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
  const std::vector<uint8_t> parameters = Read(catalogue::PAR::KEYPAR01).at(0);
  using namespace catalogue::PAR;
  EXPECT_EQ(AmountText(parameters.data(), FACTORCONVERSION), "100000");
  EXPECT_EQ(runtime::ReadCStringField(parameters.data() + NOMBREMONEDA.offset, NOMBREMONEDA.size),
            "BsS");
}

// The demo suite as tools/make_demo_suite lays it out: records in each of the sixteen
// tables, with negative, small and large amounts, which a run converts without an error.
TEST_F(LoginSession, DemoSuiteHoldsAmountsToConvertInEveryTable) {
  tools::DemoSuite demo = tools::StandardDemo(dir_.string());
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

  screen_.Type("?GLO:CODUSER", "DEMO")
      .Tab()
      .Type("?LOC:CLAVE", "demo123")
      .Tab()
      .Click("?BTN_INICIAR");
  screen_.Click("?BTN_PROCESO").Click("?BTN_EJECUTAR").Answer("Si").Answer("Aceptar").CloseBox();
  screen_.Click("?SALIR").Answer("Si");
  EXPECT_EQ(RunProgram(&Main), 0);
  EXPECT_THAT(Log(), ::testing::ElementsAreArray(CleanLog({})));
}

// The whole program in a child process (under the sanitizer build, any fault of memory ends
// it with a report and a failing exit code): a write of the run to the table's file or its
// journal fails with an I/O error, then the conversion window is closed and the program left
// through its exit question.
class FailedWriteThenExit : public LoginSession,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(FailedWriteThenExit, TheProgramEndsWhole) {
  Grow(Table::DetMovML, 2000);  // its writes span many commits
  Child program({"program", dir_.string(), "write-error", GetParam(), "50"});
  EXPECT_EQ(program.Wait(), 0);
  const std::string log = ReadWholeFile(dir_ / "Dinarvex" / "CopiasREC" / "ReconverPROC.log");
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
  const fs::path pristine = dir_ / "pristine.VQF";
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
  std::vector<std::string> args{"program", dir_.string()};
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
  screen_.Type("?GLO:CODUSER", "DEMO")
      .Tab()
      .Type("?LOC:CLAVE", "demo123")
      .Tab()
      .Click("?BTN_INICIAR");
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
    [](const ::testing::TestParamInfo<LeftTableCase>& info) {
      return std::string(info.param.name);
    });

// What a run tells its report when no window watches it.
class RecordedReport : public ConversionReport {
 public:
  void Log(std::string_view line) override { log.emplace_back(line); }
  void Status(std::string_view line) override { status = line; }
  void Show() override {}
  void ShowStatus() override {}
  void RecordDone() override { ++records; }

  std::vector<std::string> log;
  std::string status;
  int records = 0;
};

// The run divides by the factor it is handed, whatever GLO:FACTORC holds, and needs no
// window: servidores' five records hold 0, 999.99, 1000, 1500 and 1499.99. The control
// totals divide by it, and the parameters record names it.
TEST_F(ConversionSuite, RunWithoutAWindowDividesByTheFactorItIsGiven) {
  RecordedReport report;
  const RunOutcome outcome =
      EjecutaReconversion(RunKind{NewPass(), "", false}, Decimal::FromInt(1000), report);
  EXPECT_TRUE(outcome.whole) << outcome.undone;
  EXPECT_EQ(GLO::FACTORC, Decimal::FromInt(100000));
  std::vector<std::string> amounts;
  for (const std::vector<uint8_t>& record : Read(catalogue::SVD::KEYSVD01)) {
    amounts.push_back(AmountText(record.data(), catalogue::SVD::MONTOCOMISION));
  }
  EXPECT_THAT(amounts, ::testing::UnorderedElementsAre("0.01", "0.01", "1", "1.5", "1.5"));
  ExpectTotals(before_, 1000);
  EXPECT_THAT(LinesOfFile("ReconverTOT.csv"),
              Contains("servidores;Servidores.VQF;SVD:MONTOCOMISION;4999,98;4,02;4,9999800;"
                       "-0,9799800;2;5;0;"));
  const std::vector<uint8_t> parameters = Parameters();
  EXPECT_EQ(AmountText(parameters.data(), catalogue::PAR::FACTORCONVERSION), "1000");
  EXPECT_EQ(runtime::ReadCStringField(parameters.data() + catalogue::PAR::NOMBREMONEDA.offset,
                                      catalogue::PAR::NOMBREMONEDA.size),
            "BsS");
  EXPECT_EQ(report.records, 16 * kRecordsPerTable);
  EXPECT_THAT(report.log, ::testing::ElementsAreArray(CleanLog({})));
  EXPECT_THAT(report.status, StartsWith("*** Fin del Procesamiento "));
}

// A backup closes every record file of the program, the parameters table's among them; a
// run after it opens that file again and writes the new currency.
TEST_F(ConversionSuite, RunAfterTheFilesWereClosedForABackupWritesTheParameters) {
  RecordedReport report;
  const std::string first = "2026-12-12 10:00:00.00";
  ASSERT_TRUE(EjecutaReconversion(RunKind{first, "", false}, GLO::FACTORC, report).whole);
  CloseOwnRecordFiles();
  std::vector<uint8_t> old_currency(LayoutOf(Table::ParameML).length);
  library::ClearRecord(LayoutOf(Table::ParameML), old_currency.data());
  SetParameters(old_currency.data(), "Bs", "1", 1);
  Write(Table::ParameML, {old_currency});
  const RunOutcome again =
      EjecutaReconversion(RunKind{"2026-12-12 10:05:00.00", first, false}, GLO::FACTORC, report);
  EXPECT_TRUE(again.whole) << again.undone;
  const std::vector<uint8_t> parameters = Parameters();
  EXPECT_EQ(runtime::ReadCStringField(parameters.data() + catalogue::PAR::NOMBREMONEDA.offset,
                                      catalogue::PAR::NOMBREMONEDA.size),
            "BsS");
}

TEST(ConversionProgress, ClientsShowCAndSuppliersP) {
  const ConvertedTable& clients = ConvertedTables()[12];
  ASSERT_EQ(clients.key.table, Table::ProCliML);
  std::vector<uint8_t> record(LayoutOf(Table::ProCliML).length);
  for (const auto& [kind, shown] :
       std::vector<std::pair<uint8_t, std::string>>{{0, "C"}, {1, "P"}}) {
    library::ClearRecord(LayoutOf(Table::ProCliML), record.data());
    record[catalogue::PRO::TIPREG.offset] = kind;
    runtime::WriteCStringField(record.data() + catalogue::PRO::CODIGO.offset,
                               catalogue::PRO::CODIGO.size, "000123");
    runtime::WriteCStringField(record.data() + catalogue::PRO::NOMBRE.offset,
                               catalogue::PRO::NOMBRE.size, "Pérez");
    EXPECT_EQ(clients.progress(record.data()), "000123 " + shown + " Pérez");
  }
}

TEST(ConversionTables, ListSixteenTablesWith126Amounts) {
  size_t amounts = 0;
  for (const ConvertedTable& t : ConvertedTables()) amounts += t.amounts.size();
  EXPECT_EQ(ConvertedTables().size(), 16u);
  EXPECT_EQ(amounts, 126u);
}

}  // namespace
}  // namespace app
