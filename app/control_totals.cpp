/*
 * Turns the running sums of a table's amount fields, saved with a converted keyed file's progress,
 * into a semicolon-separated spreadsheet and one summary line per table. ReadTableTotals reads
 * each table's progress, and its sums count only when saved by the given pass; TotalsCsv and
 * TotalsSummary then set each field's before and after sums against the exact quotient of before
 * by the factor. A `converted` below zero stands for a table whose figures are unknown and is
 * written as blanks or a note. WriteTotalsFile stores the CSV in CP1252, creating the backup
 * folder first.
 */
#include "app/control_totals.h"

#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/modules.h"
#include "platform/files/errors.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/env.h"
#include "platform/runtime/paths.h"

namespace app {
namespace {

using runtime::Decimal;
using runtime::Int128;

constexpr const char* kFolder = "CopiasREC";
constexpr const char* kSuffixes[] = {" before", " after", " small"};
// The exact quotients' places: hundredths of the old currency divided by 100000 are units
// of the seventh decimal.
constexpr int kExactPlaces = 7;

// A number's text with a comma for the point, as Spanish spreadsheets read a number.
std::string WithComma(std::string text) {
  // Only the first point changes; Decimal's fixed text is taken to hold at most one, so "12.34"
  // becomes "12,34".
  if (const size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
  return text;
}

// units × 10^-places, all of them written.
std::string Number(Int128 units, int places) {
  return WithComma(Decimal::FromUnits(units, places).ToFixedText(places));
}

struct FieldSums {
  Int128 before = 0, after = 0, small = 0;
  // before / factor, cut after kExactPlaces: exact for a factor of 100000 or a smaller
  // power of ten.
  Decimal Exact(const Decimal& factor) const {
    // With a factor of 100000, before = 1234567 hundredths (12345,67) gives 0,1234567, exact at
    // seven places.
    return Decimal::Divide(Decimal::FromUnits(before, 2), factor, kExactPlaces);
  }
  Decimal Difference(const Decimal& factor) const {
    // Continuing that example, an after of 12 hundredths gives 0,12 − 0,1234567 = −0,0034567.
    return Decimal::FromUnits(after, 2) - Exact(factor);
  }
};

std::string ExactNumber(const Decimal& value) { return WithComma(value.ToFixedText(kExactPlaces)); }

FieldSums SumsOf(const TableTotals& t, size_t field) {
  const std::vector<std::string> names = TotalNames(*t.table);
  const auto sum = [&](size_t i) {
    // The names follow TotalNames, three per field in kSuffixes order, so field 1's "after" sum is
    // names[4]; a name missing from the sums counts as 0.
    const auto found = t.sums.find(names[3 * field + i]);
    return found == t.sums.end() ? Int128{0} : found->second;
  };
  return {sum(0), sum(1), sum(2)};
}

std::string FieldName(const catalogue::FieldRef& f) {
  return catalogue::Def(f.table).layout.fields[f.index].name;
}

std::string Count(int64_t count) { return count < 0 ? "" : std::to_string(count); }

// A field of the file as a spreadsheet reads it back: in double quotes, each of its own
// doubled, when it holds the separator, a quote or a line end.
std::string CsvField(const std::string& text) {
  // For example a;"b" becomes "a;""b""".
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::vector<std::string> TotalNames(const ConvertedTable& t) {
  std::vector<std::string> names;
  for (const catalogue::FieldRef& f : t.amounts) {
    for (const char* suffix : kSuffixes) names.push_back(FieldName(f) + suffix);
  }
  return names;
}

TableTotals ReadTableTotals(const ConvertedTable& t, const std::string& pass) {
  TableTotals totals;
  totals.table = &t;
  totals.file = runtime::FileNameOf(catalogue::DiskName(t.key.table));
  files::KeyedFile& file = *catalogue::FileOf(t.key.table);
  // If the file cannot be opened, `totals` comes back with `converted` as the struct sets it, and
  // the rest of this file reads a negative `converted` as figures unknown.
  if (file.Open(catalogue::DiskName(t.key.table), files::kReadWriteDenyNone) != files::kNoError)
    return totals;
  files::KeyedFile::Progress progress;
  if (file.ReadProgress(&progress) == files::kNoError) {
    // A progress record from another pass means no records of this pass are converted yet: 0
    // records and no sums, not unknown.
    totals.converted = 0;
    if (progress.pass == pass) {
      totals.converted = progress.marked;
      totals.sums = std::move(progress.totals);
    }
  }
  file.Close();
  return totals;
}

std::string TotalsCsv(std::span<const TableTotals> tables, const Decimal& factor) {
  std::string csv = "Tabla;Archivo;Campo;Suma antes;Suma después;Suma exacta (antes / " +
                    WithComma(factor.ToText()) +
                    ");Diferencia de redondeo;Montos llevados a 0,01;Registros convertidos;"
                    "Registros sin convertir;Observación\r\n";
  for (const TableTotals& t : tables) {
    for (size_t i = 0; i < t.table->amounts.size(); ++i) {
      // A file that could not be read gives no figures: its sums are unknown, not zero.
      std::string figures = ";;;;;";
      if (t.converted >= 0) {
        const FieldSums s = SumsOf(t, i);
        figures = Number(s.before, 2) + ";" + Number(s.after, 2) + ";" +
                  ExactNumber(s.Exact(factor)) + ";" + ExactNumber(s.Difference(factor)) + ";" +
                  Number(s.small, 0) + ";" + Count(t.converted);
      }
      csv += TableDescription(*t.table) + ";" + t.file + ";" + FieldName(t.table->amounts[i]) +
             ";" + figures + ";" + Count(t.left) + ";" + CsvField(t.note) + "\r\n";
    }
  }
  return csv;
}

std::vector<std::string> TotalsSummary(std::span<const TableTotals> tables, const Decimal& factor) {
  std::vector<std::string> lines;
  for (const TableTotals& t : tables) {
    std::string line = "Totales de " + TableDescription(*t.table) + " (" + t.file + "): ";
    if (t.converted < 0) {
      lines.push_back(line + "no se pudieron leer de su archivo");
      continue;
    }
    // Only before and after are added across fields; the count of small amounts is not summed
    // here.
    FieldSums whole;
    for (size_t i = 0; i < t.table->amounts.size(); ++i) {
      const FieldSums s = SumsOf(t, i);
      whole.before += s.before;
      whole.after += s.after;
    }
    line += std::to_string(t.converted) + " registros convertidos, " +
            (t.left < 0 ? "sin convertir no se sabe" : Count(t.left) + " sin convertir") +
            "; montos antes " + Number(whole.before, 2) + ", después " + Number(whole.after, 2) +
            ", diferencia de redondeo " + ExactNumber(whole.Difference(factor));
    lines.push_back(std::move(line));
  }
  return lines;
}

bool WriteTotalsFile(const std::string& csv, std::string* error) {
  runtime::Env* const env = runtime::Env::Default();
  runtime::MakeFolders(env, kFolder);
  int cause = 0;
  // The text is built as UTF-8 (with accents such as "después") and converted to CP1252 as it is
  // written.
  if (runtime::WriteFileBytes(env, kTotalsPath, runtime::Utf8ToCp1252(csv), &cause) ==
      runtime::kNoError)
    return true;
  *error = std::string("No se pudo escribir ") + kTotalsPath + " (" +
           runtime::SystemErrorText(cause) + ")";
  return false;
}

}  // namespace app
