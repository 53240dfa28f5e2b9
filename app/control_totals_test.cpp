// The control totals as the accountant reads them, from sums a pass's files could hold:
// exact to the last digit beyond what 64 bits hold, negative amounts, a table whose file
// could not be read, and an observation that holds the separator and quotes.
#include "app/control_totals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/conversion_tables.h"
#include "catalogue/generated/tables.h"
#include "platform/runtime/decimal.h"

namespace app {
namespace {

using runtime::Decimal;
using runtime::Int128;

// contabilidad banco, whose two money fields are CON:DEBITOS and CON:CREDITOS.
const ConvertedTable& Conbanco() {
  return *std::find_if(
      ConvertedTables().begin(), ConvertedTables().end(),
      [](const ConvertedTable& t) { return t.key.table == catalogue::Table::Conbanco; });
}

// 12345678901234567890123 hundredths: a sum no 64-bit integer holds.
constexpr Int128 kLarge = Int128{1234567890123456789} * 10000 + 123;

// The table's file could not be read: nothing of what the pass did to it is known.
TableTotals Unread() {
  TableTotals totals;
  totals.table = &Conbanco();
  totals.file = "BACOMPRO.VQF";
  totals.note = "El archivo \"BACOMPRO;1\" está dañado.";
  return totals;
}

// What a pass converted of the table: -1500.00 to -0.02 in the first field, kLarge
// hundredths to 1234567890123456.79 in the second, seven amounts made 0.01.
TableTotals Converted() {
  const ConvertedTable& t = Conbanco();
  const std::vector<std::string> names = TotalNames(t);
  TableTotals totals = Unread();
  totals.converted = 5;
  totals.left = 0;
  totals.note = "";
  totals.sums = {{names[0], -150000},
                 {names[1], -2},
                 {names[2], 0},
                 {names[3], kLarge},
                 {names[4], Int128{123456789012345679}},
                 {names[5], 7}};
  return totals;
}

TEST(ControlTotals, CsvGivesEveryFigureToTheDigitWithTheDecimalComma) {
  const std::vector<TableTotals> tables = {Converted(), Unread()};
  const std::string csv = TotalsCsv(tables, Decimal::FromInt(100000));
  EXPECT_THAT(
      csv.substr(csv.find("\r\n") + 2),
      std::string(
          "contabilidad banco;BACOMPRO.VQF;CON:DEBITOS;-1500,00;-0,02;-0,0150000;-0,0050000;0;5;0;"
          "\r\n"
          "contabilidad banco;BACOMPRO.VQF;CON:CREDITOS;123456789012345678901,23;"
          "1234567890123456,79;1234567890123456,7890123;0,0009877;7;5;0;\r\n"
          // Unknown figures stay empty, not zero; the observation is one field.
          "contabilidad banco;BACOMPRO.VQF;CON:DEBITOS;;;;;;;;"
          "\"El archivo \"\"BACOMPRO;1\"\" está dañado.\"\r\n"
          "contabilidad banco;BACOMPRO.VQF;CON:CREDITOS;;;;;;;;"
          "\"El archivo \"\"BACOMPRO;1\"\" está dañado.\"\r\n"));
}

TEST(ControlTotals, SummaryAddsTheTablesFieldsOrSaysTheyCouldNotBeRead) {
  TableTotals left_unknown = Converted();
  left_unknown.left = -1;
  const std::vector<TableTotals> tables = {Converted(), left_unknown, Unread()};
  EXPECT_THAT(TotalsSummary(tables, Decimal::FromInt(100000)),
              ::testing::ElementsAre(
                  "Totales de contabilidad banco (BACOMPRO.VQF): 5 registros convertidos, 0 sin "
                  "convertir; montos antes 123456789012345677401,23, después "
                  "1234567890123456,77, diferencia de redondeo -0,0040123",
                  "Totales de contabilidad banco (BACOMPRO.VQF): 5 registros convertidos, sin "
                  "convertir no se sabe; montos antes 123456789012345677401,23, después "
                  "1234567890123456,77, diferencia de redondeo -0,0040123",
                  "Totales de contabilidad banco (BACOMPRO.VQF): no se pudieron leer de su "
                  "archivo"));
}

}  // namespace
}  // namespace app
