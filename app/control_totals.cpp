#include "app/control_totals.h"

#include "catalogue/modules.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/env.h"

namespace app {
namespace {

using runtime::Decimal;
using runtime::Int128;

constexpr const char* kFolder = "CopiasREC";
constexpr const char* kPath = "CopiasREC/ReconverTOT.csv";
constexpr const char* kSuffixes[] = {" before", " after", " small"};
// Hundredths of the old currency divided by 100000 are units of the seventh decimal.
constexpr int kExactPlaces = 7;
constexpr Int128 kFactor = 100000;

// units × 10^-places with a comma for the point, as Spanish spreadsheets read a number.
std::string Number(Int128 units, int places) {
  std::string text = Decimal::FromUnits(units, places).ToFixedText(places);
  if (const size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
  return text;
}

struct FieldSums {
  Int128 before = 0, after = 0, small = 0;
  Int128 Difference() const { return after * kFactor - before; }  // at kExactPlaces
};

FieldSums SumsOf(const TableTotals& t, size_t field) {
  const std::vector<std::string> names = TotalNames(*t.table);
  const auto sum = [&](size_t i) {
    const auto found = t.sums.find(names[3 * field + i]);
    return found == t.sums.end() ? Int128{0} : found->second;
  };
  return {sum(0), sum(1), sum(2)};
}

std::string FieldName(const catalogue::FieldRef& f) {
  return catalogue::Def(f.table).layout.fields[f.index].name;
}

std::string LeftText(int64_t left) { return left < 0 ? "" : std::to_string(left); }

}  // namespace

std::vector<std::string> TotalNames(const ConvertedTable& t) {
  std::vector<std::string> names;
  for (const catalogue::FieldRef& f : t.amounts) {
    for (const char* suffix : kSuffixes) names.push_back(FieldName(f) + suffix);
  }
  return names;
}

std::string TotalsCsv(std::span<const TableTotals> tables) {
  std::string csv =
      "Tabla;Archivo;Campo;Suma antes;Suma después;Suma exacta (antes / 100000);Diferencia de redondeo;"
      "Montos llevados a 0,01;Registros convertidos;Registros sin convertir\r\n";
  for (const TableTotals& t : tables) {
    for (size_t i = 0; i < t.table->amounts.size(); ++i) {
      const FieldSums s = SumsOf(t, i);
      csv += TableDescription(*t.table) + ";" + t.file + ";" + FieldName(t.table->amounts[i]) +
             ";" + Number(s.before, 2) + ";" + Number(s.after, 2) + ";" +
             Number(s.before, kExactPlaces) + ";" + Number(s.Difference(), kExactPlaces) + ";" +
             Number(s.small, 0) + ";" + std::to_string(t.converted) + ";" + LeftText(t.left) +
             "\r\n";
    }
  }
  return csv;
}

std::vector<std::string> TotalsSummary(std::span<const TableTotals> tables) {
  std::vector<std::string> lines;
  for (const TableTotals& t : tables) {
    FieldSums whole;
    for (size_t i = 0; i < t.table->amounts.size(); ++i) {
      const FieldSums s = SumsOf(t, i);
      whole.before += s.before;
      whole.after += s.after;
      whole.small += s.small;
    }
    std::string line =
        "Totales de " + TableDescription(*t.table) + " (" + t.file +
        "): " + std::to_string(t.converted) + " registros convertidos, " +
        (t.left < 0 ? "sin convertir no se sabe" : LeftText(t.left) + " sin convertir") +
        "; montos antes " + Number(whole.before, 2) + ", después " + Number(whole.after, 2) +
        ", diferencia de redondeo " + Number(whole.Difference(), kExactPlaces);
    lines.push_back(std::move(line));
  }
  return lines;
}

bool WriteTotalsFile(const std::string& csv, std::string* error) {
  runtime::Env* const env = runtime::Env::Default();
  runtime::MakeFolders(env, kFolder);
  int cause = 0;
  if (runtime::WriteFileBytes(env, kPath, runtime::Utf8ToCp1252(csv), &cause) == runtime::kNoError)
    return true;
  *error =
      std::string("No se pudo escribir ") + kPath + " (" + runtime::SystemErrorText(cause) + ")";
  return false;
}

}  // namespace app
