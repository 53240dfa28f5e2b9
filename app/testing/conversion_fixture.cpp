/*
 * Builds and checks a suite of converted tables for the conversion tests. ConversionSuite writes
 * every converted table from numbered fixture records, and a parameters record holding factor 1.
 * It keeps the written bytes in before_, so later checks can compare files against them: exact
 * conversion through kAmounts, untouched records, log lines and the totals CSV. ConversionRun
 * drives EjecutaReconversion and its continuation with a fresh RecordedReport and reads the saved
 * progress. LoginSession lays out the same suite for tests that go through the login screen.
 */
#include "app/testing/conversion_fixture.h"

#include <algorithm>
#include <cstring>

#include "app/globals.h"
#include "app/main_window.h"
#include "app/parameters_record.h"
#include "app/testing/fixture_amounts.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/generated/fields.h"
#include "catalogue/modules.h"
#include "catalogue/table_managers.h"
#include "platform/files/keyed_file.h"
#include "platform/files/test_sql.h"
#include "platform/files/test_walk.h"
#include "platform/library/field_value.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/test_regex.h"
#include "platform/runtime/test_support.h"
#include "platform/runtime/text.h"

namespace app::test {
namespace {

using catalogue::Table;
using runtime::Decimal;

// Record i of a table, as WriteTables describes it.
void FillRecord(Table table, int i, uint8_t* record) {
  const files::RecordLayout& layout = LayoutOf(table);
  library::ClearRecord(layout, record);
  // The fixture amounts start at index i and advance once per amount field, wrapping over
  // kAmounts. For example, record 3 with two amount fields gets kAmounts[3] and kAmounts[4], so
  // neighbouring records and fields hold different amounts.
  int amount = i;
  for (const files::FieldDecl& f : layout.fields) {
    switch (f.type) {
      case files::FieldType::Long:
      case files::FieldType::Short: library::SetFieldNumber(f, record, i - 2); break;
      case files::FieldType::Byte: record[f.offset] = static_cast<uint8_t>(i % 2); break;
      case files::FieldType::CString:
      case files::FieldType::String:
        // The text "R" followed by i makes every record differ in every text field, which
        // ExpectConverted relies on to pair records once their amounts are masked.
        library::SetFieldText(f, record, std::string("R").append(std::to_string(i)));
        break;
      case files::FieldType::Decimal:
        // Only decimal fields with 2 places and at least 11 digits get a fixture amount; every
        // other decimal stays as ClearRecord left it.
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

}  // namespace

::testing::Matcher<std::string> FullyMatches(const std::string& pattern) {
  // regex_match requires the whole line to match, not a part of it, and the pattern is compiled
  // again for each line tested.
  return ::testing::Truly(
      [pattern](const std::string& line) { return std::regex_match(line, std::regex(pattern)); });
}

// Dereferences the parse result, so the text must be a number the platform parses.
Decimal Parse(const char* text) { return *Decimal::Parse(text); }

const files::RecordLayout& LayoutOf(Table table) { return catalogue::Def(table).layout; }

std::string AmountText(const uint8_t* record, const catalogue::FieldRef& f) {
  // The field must hold a readable decimal, because the optional is dereferenced unchecked.
  return *runtime::DecimalFieldText(record + f.offset, f.digits, f.places);
}
std::string AmountText(const uint8_t* record, const files::FieldDecl& f) {
  return *runtime::DecimalFieldText(record + f.offset, f.digits, f.places);
}

std::string FileName(Table table) { return runtime::FileNameOf(catalogue::DiskName(table)); }

// The message expected when the backup in CopiasREC/Dadm lacks the given file.
std::string RepairWithoutCopy(const std::string& file) {
  return "la copia de respaldo no tiene este archivo (CopiasREC/Dadm/" + file +
         "): repárelo con la reparación de archivos del sistema; luego pulse otra vez "
         "\"procesa conversión\" y continúe la conversión: convertirá solo lo que falta";
}

void ConversionSuite::SetUp() {
  ASSERT_NO_FATAL_FAILURE(suite_folder_.LayOut());
  ASSERT_NO_FATAL_FAILURE(suite_folder_.StartUp());
  copias_ = suite_folder_.backup();
  catalogue::CatalogInit(*ErrorManagerGlobal);
  WriteSuite();
  // The parameters relation is opened only after WriteSuite has written its file; TearDown closes
  // it before CatalogKill.
  ASSERT_EQ(catalogue::RelationManagerOf(Table::ParameML)->Open(), 0);
}

void ConversionSuite::TearDown() {
  catalogue::RelationManagerOf(Table::ParameML)->Close();
  catalogue::CatalogKill();
}

void ConversionSuite::WriteSuite() {
  // WriteTables appends to each table's list without clearing it, so clearing here keeps every
  // table at kRecordsPerTable records when the suite is written again.
  before_.clear();
  WriteTables();
  std::vector<uint8_t> parameters(LayoutOf(Table::ParameML).length);
  library::ClearRecord(LayoutOf(Table::ParameML), parameters.data());
  // The old currency "Bs" with factor 1 and reconversion flag 1; ExpectNewCurrency later looks for
  // "BsS" and the run's factor.
  SetParameters(parameters.data(), "Bs", "1", 1);
  Write(Table::ParameML, {parameters});
}

void ConversionSuite::Grow(Table table, int count) {
  // Unlike WriteTables, this replaces the table's remembered records, so before_ matches the count
  // written to the file.
  std::vector<std::vector<uint8_t>>& records = before_[table];
  records.clear();
  for (int i = 0; i < count; ++i) {
    records.emplace_back(LayoutOf(table).length);
    FillRecord(table, i, records.back().data());
  }
  Write(table, records);
}

void ConversionSuite::WriteTables() {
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

void ConversionSuite::SetParameters(uint8_t* record, const char* currency, const char* factor,
                                    uint8_t reconversion) {
  using namespace catalogue::PAR;
  // The control number is copied in host byte order, straight into the record bytes.
  const int32_t control = 1;
  std::memcpy(record + CONTROL.offset, &control, sizeof control);
  record[RECONVERSION.offset] = reconversion;
  runtime::WriteCStringField(record + NOMBREMONEDA.offset, NOMBREMONEDA.size, currency);
  ASSERT_TRUE(runtime::StoreDecimalField(record + FACTORCONVERSION.offset, FACTORCONVERSION.digits,
                                         FACTORCONVERSION.places, Parse(factor)));
}

void ConversionSuite::Write(Table table, const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> buffer(LayoutOf(table).length);
  files::KeyedFile file(LayoutOf(table), buffer.data());
  // Create may leave the file closed, in which case it is opened by name before records are added.
  ASSERT_EQ(file.Create(catalogue::DiskName(table)), 0) << file.Detail();
  if (!file.IsOpen()) {
    ASSERT_EQ(file.Open(catalogue::DiskName(table)), 0) << file.Detail();
  }
  for (const std::vector<uint8_t>& record : records) {
    // The file reads its record from the buffer it was built with, so each record is copied into
    // that buffer before Add.
    buffer = record;
    ASSERT_EQ(file.Add(), 0) << catalogue::Def(table).label << ": " << file.Detail();
  }
  ASSERT_EQ(file.Close(), 0);
}

void ConversionSuite::Sql(Table table, const std::string& sql) {
  // Exec is expected to return an empty text.
  EXPECT_EQ(files::test::SqlFile(catalogue::DiskName(table)).Exec(sql), "");
}

std::vector<std::vector<uint8_t>> ConversionSuite::Read(const catalogue::KeyRef& key) {
  std::vector<uint8_t> buffer(LayoutOf(key.table).length);
  files::KeyedFile file(LayoutOf(key.table), buffer.data());
  std::vector<std::vector<uint8_t>> records;
  EXPECT_EQ(file.Open(catalogue::DiskName(key.table)), 0) << file.Detail();
  // Records come back in the order of the key's index, not in the order they were written.
  files::test::VisitRecords(file, key.index, [&] { records.push_back(buffer); });
  file.Close();
  return records;
}

std::vector<uint8_t> ConversionSuite::Parameters() {
  // The relation is closed while the file is read directly and reopened afterwards; a failed
  // reopen is reported but the record is still returned.
  catalogue::RelationManagerOf(Table::ParameML)->Close();
  std::vector<uint8_t> record = Read(catalogue::PAR::KEYPAR01).at(0);
  EXPECT_EQ(catalogue::RelationManagerOf(Table::ParameML)->Open(), 0);
  return record;
}

void ConversionSuite::ExpectNewCurrency(const std::vector<uint8_t>& parameters,
                                        const char* factor) {
  using namespace catalogue::PAR;
  EXPECT_EQ(AmountText(parameters.data(), FACTORCONVERSION), factor);
  EXPECT_EQ(runtime::ReadCStringField(parameters.data() + NOMBREMONEDA.offset, NOMBREMONEDA.size),
            "BsS");
}

void ConversionSuite::ExpectConverted(const ConvertedTable& t) {
  const std::vector<files::FieldDecl>& amounts = FixtureAmounts(t.key.table);
  ASSERT_EQ(amounts.size(), t.amounts.size()) << catalogue::Def(t.key.table).label;
  const char* label = catalogue::Def(t.key.table).label;
  std::vector<std::vector<uint8_t>> after = Read(t.key);
  std::vector<std::vector<uint8_t>> before = before_[t.key.table];
  ASSERT_EQ(after.size(), before.size()) << label;
  // Every record after the run is compared with all records from before; the last one that is
  // equal outside the amount fields becomes its expected record.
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
        // Old amounts are compared as numbers, so "5.10" and "5.1" match. An amount not found in
        // kAmounts leaves new_value empty and the check below fails.
        if (Parse(a.old_value) == Parse(old_value.c_str())) new_value = a.new_value;
      }
      EXPECT_EQ(AmountText(after[r].data(), f), new_value) << label << " " << f.name;
    }
  }
}

void ConversionSuite::ExpectUntouched(const ConvertedTable& t) {
  const std::vector<std::vector<uint8_t>> after = Read(t.key);
  const std::vector<std::vector<uint8_t>>& before = before_[t.key.table];
  EXPECT_EQ(after.size(), before.size()) << catalogue::Def(t.key.table).label;
  for (const std::vector<uint8_t>& record : after) {
    // Each record must equal some record from before byte for byte. With the size check above this
    // catches changed or extra records but not a record repeated in place of another.
    EXPECT_NE(std::find(before.begin(), before.end(), record), before.end())
        << catalogue::Def(t.key.table).label;
  }
}

std::vector<::testing::Matcher<std::string>> ConversionSuite::CleanLog(
    const std::vector<Table>& empty) {
  std::vector<::testing::Matcher<std::string>> lines;
  // The start line is followed directly by a timestamp such as 05/03/2018 10:15AM, with no space
  // between date and time.
  lines.push_back(
      FullyMatches("Comienza el proceso de reconversión monetaria\\.\\.\\.\\."
                   "[0-9]{2}/[0-9]{2}/[0-9]{4}[0-9]{2}:[0-9]{2}[AP]M"));
  for (const ConvertedTable& t : ConvertedTables()) {
    lines.push_back(t.header);
    // Tables named in `empty` must show the empty-file line right after their header.
    if (std::find(empty.begin(), empty.end(), t.key.table) != empty.end()) {
      lines.push_back("   <--- ARCHIVO VACIO --->");
    }
  }
  lines.push_back(FullyMatches(
      "\\*\\*\\* Fin del Procesamiento [0-9]{2}/[0-9]{2}/[0-9]{4}[0-9]{2}:[0-9]{2}[AP]M"));
  return lines;
}

std::string ConversionSuite::UnfinishedLine(size_t i, const std::string& why) {
  const ConvertedTable& t = ConvertedTables()[i];
  // The description and file name of the i-th converted table, followed by the reason it was left
  // unfinished.
  return TableDescription(t) + " (" + FileName(t.key.table) + "): " + why;
}

std::vector<std::string> ConversionSuite::LinesOfFile(const char* name) {
  const std::string text = runtime::Cp1252ToUtf8(runtime::test::ReadWholeFile(copias_ / name));
  std::vector<std::string> lines;
  // Splits the CP1252 text on CRLF; any text after the last CRLF is not returned.
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

ConversionSuite::Records ConversionSuite::Snapshot() {
  Records records;
  for (const ConvertedTable& t : ConvertedTables()) records[t.key.table] = Read(t.key);
  return records;
}

void ConversionSuite::ExpectTotals(const Records& before, int factor) {
  // Totals in the CSV use a decimal comma; ToFixedText gives the point form, which is then
  // swapped.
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
        // Counts the amounts from 0 up to but not including 1000, the range that ConvierteMonto
        // turns into 0.01.
        if (amount >= Decimal::FromInt(0) && amount < Decimal::FromInt(1000)) ++small;
      }
      for (const std::vector<uint8_t>& r : after)
        sum_after = sum_after + Parse(AmountText(r.data(), f).c_str());
      // For example, before-sums of 3000.00 with factor 1000 give an exact sum of 3,0000000; the
      // rounding difference is the after-sum minus this.
      const Decimal exact = Decimal::Divide(sum_before, Decimal::FromInt(factor), 7);
      // The table name is the header without its "+Convirtiendo " prefix. The record count is the
      // number read after the run, the unconverted count is expected to be 0 and the observation
      // is expected to be empty.
      expected.push_back(std::string(t.header).substr(std::strlen("+Convirtiendo ")) + ";" +
                         FileName(t.key.table) + ";" + f.name + ";" + comma(sum_before, 2) + ";" +
                         comma(sum_after, 2) + ";" + comma(exact, 7) + ";" +
                         comma(sum_after - exact, 7) + ";" + std::to_string(small) + ";" +
                         std::to_string(after.size()) + ";0;");
    }
  }
  std::vector<std::string> csv = LinesOfFile("ReconverTOT.csv");
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(csv[0], "Tabla;Archivo;Campo;Suma antes;Suma después;Suma exacta (antes / " +
                        std::to_string(factor) +
                        ");Diferencia de redondeo;Montos llevados a 0,01;Registros convertidos;"
                        "Registros sin convertir;Observación");
  // The header row is checked on its own and removed, so only the data rows are compared in order.
  csv.erase(csv.begin());
  EXPECT_THAT(csv, ::testing::ElementsAreArray(expected));
}

RunOutcome ConversionRun::Run(const RunKind& kind) {
  // Each run starts with an empty report, so LinesOf sees only this run's log.
  report_ = RecordedReport();
  const RunOutcome outcome = EjecutaReconversion(kind, GLO::FACTORC, report_);
  EXPECT_THAT(screen_.messages(), ::testing::IsEmpty()) << "the run showed a box itself";
  return outcome;
}

RunOutcome ConversionRun::Continue() {
  const SuiteProgress progress = ReadSuiteProgress();
  EXPECT_FALSE(progress.pass.empty());
  // Resumes with the pass and replacements that the saved progress records.
  return Run(RunKind{progress.pass, progress.replaces, true});
}

void ConversionRun::ContinueAndExpectEverythingConverted(const std::vector<std::string>& unfinished,
                                                         bool parameters_written) {
  EXPECT_THAT(ReadSuiteProgress().unfinished, ::testing::ElementsAreArray(unfinished));
  // Checks whether the parameters already held the new currency before continuing, as the caller
  // expects.
  EXPECT_EQ(HoldsNewCurrency(GLO::FACTORC), parameters_written);
  const RunOutcome outcome = Continue();
  EXPECT_TRUE(outcome.whole) << outcome.undone;
  EXPECT_THAT(report_.log,
              ::testing::Contains(::testing::StartsWith("Continúa la conversión que comenzó el ")));
  for (const ConvertedTable& t : ConvertedTables()) ExpectConverted(t);
  ExpectNewCurrency(Parameters());
}

void ConversionRun::ExpectFinished() {
  const SuiteProgress progress = ReadSuiteProgress();
  EXPECT_TRUE(progress.tables_complete);
  EXPECT_THAT(progress.unfinished, ::testing::IsEmpty());
  EXPECT_TRUE(HoldsNewCurrency(GLO::FACTORC));
}

std::vector<std::string> ConversionRun::LinesOf(const std::string& header) const {
  const std::vector<std::string>& log = report_.log;
  std::vector<std::string> lines;
  auto line = std::find(log.begin(), log.end(), header);
  EXPECT_NE(line, log.end()) << header;
  if (line == log.end()) return lines;
  // A table's lines end at the next header, which starts with '+', or at the closing "*** Fin"
  // line.
  for (++line; line != log.end() && (*line)[0] != '+' && !line->starts_with("*** Fin"); ++line) {
    lines.push_back(*line);
  }
  return lines;
}

std::vector<std::string> ConversionRun::LastRunLines() {
  const std::vector<std::string> log = LogFileLines();
  auto start = log.end();
  for (auto line = log.begin(); line != log.end(); ++line) {
    // The last "Comienza el proceso" line wins, so only the latest run in the log file is
    // returned; with none, the result is empty.
    if (line->starts_with("Comienza el proceso")) start = line;
  }
  return {start, log.end()};
}

void LoginSession::SetUp() {
  ASSERT_NO_FATAL_FAILURE(suite_folder_.LayOut());
  ASSERT_NO_FATAL_FAILURE(suite_folder_.StartUp());
  copias_ = suite_folder_.backup();
  // Writes the converted tables only, without the parameters record that WriteSuite adds.
  WriteTables();
}

void LoginSession::LogIn() {
  screen_.Type("?GLO:CODUSER", "DEMO")
      .Tab()
      .Type("?LOC:CLAVE", "demo123")
      .Tab()
      .Click("?BTN_INICIAR");
}

std::vector<std::string> LoginSession::Log() {
  const ui::ShownWindow* shown = screen_.Shown("Dinarvex$Dinvx004");
  // The rows of ?LIST2 in the Dinarvex$Dinvx004 window, or an empty list while that window is not
  // shown.
  return shown == nullptr ? std::vector<std::string>{} : shown->Control("?LIST2").rows;
}

}  // namespace app::test
