// Whether the parameters record already holds the new currency and the factor: what keeps
// the conversion window from offering a run over converted data as if it were not.
#include "app/parameters_record.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "app/testing/conversion_fixture.h"
#include "catalogue/catalogue.h"
#include "catalogue/generated/tables.h"
#include "catalogue/table_managers.h"
#include "platform/library/field_value.h"
#include "platform/runtime/decimal.h"

namespace app {
namespace {

using catalogue::Table;

struct HoldsCase {
  const char* name;
  const char* currency;  // of the record; none at all when null
  const char* factor;
  bool holds;  // the new currency and the factor 100000
};

void PrintTo(const HoldsCase& c, std::ostream* os) { *os << c.name; }

class HoldsNewCurrencyTest : public test::ConversionSuite,
                             public testing::WithParamInterface<HoldsCase> {};

TEST_P(HoldsNewCurrencyTest, OnlyTheNewCurrencyWithTheSameFactorCounts) {
  const HoldsCase& c = GetParam();
  catalogue::RelationManagerOf(Table::ParameML)->Close();
  std::vector<std::vector<uint8_t>> records;
  if (c.currency != nullptr) {
    records.emplace_back(test::LayoutOf(Table::ParameML).length);
    library::ClearRecord(test::LayoutOf(Table::ParameML), records.back().data());
    SetParameters(records.back().data(), c.currency, c.factor, 0);
  }
  Write(Table::ParameML, records);
  ASSERT_EQ(catalogue::RelationManagerOf(Table::ParameML)->Open(), 0);
  EXPECT_EQ(HoldsNewCurrency(runtime::Decimal::FromInt(100000)), c.holds);
}

INSTANTIATE_TEST_SUITE_P(
    Records, HoldsNewCurrencyTest,
    testing::Values(HoldsCase{"Converted", "BsS", "100000", true},
                    HoldsCase{"BlanksAfterTheCurrency", "BsS   ", "100000", true},
                    HoldsCase{"ConvertedByAnotherFactor", "BsS", "1000", false},
                    HoldsCase{"OldCurrency", "Bs", "100000", false},
                    HoldsCase{"NoRecord", nullptr, "", false}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace app
