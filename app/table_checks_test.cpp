// The checks made ahead of a run, on every table at once: each table gets the verdict of
// its own file, whatever the order the threads take them in.
#include "app/table_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/conversion_tables.h"
#include "app/testing/conversion_fixture.h"
#include "catalogue/disk_names.h"
#include "platform/files/test_process.h"
#include "platform/files/test_sql.h"

namespace app {

// A verdict by its name in a failure's message. Found by the argument's namespace, not in
// the unnamed one below.
void PrintTo(TableChecks::Outcome::Verdict verdict, std::ostream* os) {
  using Verdict = TableChecks::Outcome::Verdict;
  *os << (verdict == Verdict::kSound     ? "kSound"
          : verdict == Verdict::kDamaged ? "kDamaged"
                                         : "kUnchecked");
}

namespace {

namespace fs = std::filesystem;
using Verdict = TableChecks::Outcome::Verdict;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class TableChecksTest : public test::ConversionSuite {};

TEST_F(TableChecksTest, EachTableGetsTheVerdictOfItsOwnFile) {
  const auto path = [](size_t i) { return catalogue::DiskName(ConvertedTables()[i].key.table); };
  const std::string integrity = " está dañado: no pasó la comprobación de integridad (el índice ";
  // The index the run walks, and another one, each with an entry to no row.
  ASSERT_EQ(files::test::DamageIndex(path(14), 1, files::test::IndexDamage::kEntryToNoRow, 2, 1),
            "");
  ASSERT_EQ(files::test::DamageIndex(path(6), 5, files::test::IndexDamage::kEntryToNoRow, 2, 1),
            "");
  const uintmax_t size = fs::file_size(path(5));
  fs::resize_file(path(5), size - 4096);
  fs::remove(path(11));
  files::test::HoldingStation station(FILES_TEST_HELPER, path(12),
                                      files::test::HoldingStation::Hold::kExclusive);
  ASSERT_TRUE(station.Holds());

  std::vector<TableChecks::Table> tables;
  for (const ConvertedTable& t : ConvertedTables()) {
    tables.push_back({catalogue::DiskName(t.key.table), &test::LayoutOf(t.key.table), t.key.index});
  }
  TableChecks checks(tables);
  for (size_t i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(tables[i].path);
    const TableChecks::Outcome outcome = checks.Wait(i);
    switch (i) {
      case 14:
        EXPECT_EQ(outcome.verdict, Verdict::kDamaged);
        EXPECT_THAT(outcome.detail,
                    StartsWith("El archivo " + path(i) + integrity + "records_key1"));
        break;
      case 6:
        EXPECT_EQ(outcome.verdict, Verdict::kSound);
        EXPECT_THAT(outcome.other_damage,
                    StartsWith("El archivo " + path(i) + integrity + "records_key5"));
        break;
      case 5:
        EXPECT_EQ(outcome.verdict, Verdict::kDamaged);
        EXPECT_THAT(outcome.detail, HasSubstr(path(i) + " está dañado: mide " +
                                              std::to_string(size - 4096) + " bytes"));
        break;
      case 11:  // missing
      case 12:  // kept by another station
        EXPECT_EQ(outcome.verdict, Verdict::kUnchecked);
        break;
      default: EXPECT_EQ(outcome.verdict, Verdict::kSound); EXPECT_EQ(outcome.other_damage, "");
    }
  }
}

}  // namespace
}  // namespace app
