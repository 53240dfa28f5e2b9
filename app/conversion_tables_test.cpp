/*
 * Pins the conversion table list: the progress text of the clients and suppliers row, and the
 * counts of tables and money fields.
 */
#include "app/conversion_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "catalogue/generated/fields.h"
#include "catalogue/modules.h"
#include "platform/library/field_value.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

using catalogue::Table;

TEST(ConversionProgress, ClientsShowCAndSuppliersP) {
  // The row is reached by position, so the assert fails first if the table order changes.
  const ConvertedTable& clients = ConvertedTables()[12];
  ASSERT_EQ(clients.key.table, Table::ProCliML);
  const files::RecordLayout& layout = catalogue::Def(Table::ProCliML).layout;
  std::vector<uint8_t> record(layout.length);
  for (const auto& [kind, shown] :
       std::vector<std::pair<uint8_t, std::string>>{{0, "C"}, {1, "P"}}) {
    // Clearing the record before each kind keeps the previous pass's bytes out of the fields that
    // are not set here.
    library::ClearRecord(layout, record.data());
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
  // Sixteen rows and 126 money fields; a row or field added to the table must update these
  // numbers.
  EXPECT_EQ(ConvertedTables().size(), 16u);
  EXPECT_EQ(amounts, 126u);
}

}  // namespace
}  // namespace app
