// The checks before a walk that rewrites every record: a page that does not parse, and an
// index that does not follow the rows, whether the walk's or another, found whole or from
// reads made apart.
#include "platform/files/integrity_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/errors.h"
#include "platform/files/fault_vfs.h"
#include "platform/files/key_entries.h"
#include "platform/files/keyed_file_fixture.h"
#include "platform/files/test_sql.h"

namespace files {
namespace {

using test::IndexDamage;
using test::Table;
using IntegrityCheckTest = test::FiveRecordFileTest;

struct Damage {
  const char* name;
  IndexDamage kind;
  const char* finding;  // of the index of key N, records_keyN
};
const Damage kDamages[] = {
    {"EntryToAnotherRow", IndexDamage::kEntryToAnotherRow,
     "el índice records_keyN no corresponde a la tabla"},
    {"EntryToNoRow", IndexDamage::kEntryToNoRow,
     "el índice records_keyN no corresponde a la tabla"},
    {"StaleKey", IndexDamage::kStaleKey, "el índice records_keyN no corresponde a la tabla"},
    {"MissingPairedWithDuplicate", IndexDamage::kMissingPairedWithDuplicate, "records_keyN"},
    {"Missing", IndexDamage::kMissing,
     "el índice records_keyN tiene 4 entradas y la tabla 5 registros"},
};

// The damage's finding in the index of key `key` (numbered from 1).
std::string FindingOf(const Damage& d, int key) {
  std::string finding = d.finding;
  finding.replace(finding.find("records_keyN") + 11, 1, std::to_string(key));
  return finding;
}

// Each key's finding from CheckIndexes' two reads made apart; both see one state of the file.
std::vector<std::string> FindingsApart(KeyedFile& file) {
  KeyEntries rows, indexes;
  EXPECT_EQ(file.ReadRowEntries(&rows), 0) << file.Detail();
  EXPECT_EQ(file.ReadIndexEntries(&indexes), 0) << file.Detail();
  EXPECT_EQ(rows.version, indexes.version);
  std::vector<std::string> findings;
  for (size_t k = 0; k < rows.sums.size(); ++k) findings.push_back(IndexFinding(k, rows, indexes));
  return findings;
}

// Every damage in the walk's index fails the check, and the instance writes nothing. In
// another index every damage is named and the file stays usable: the walk by its own key
// meets every record once and counts what it left from its own index.
TEST_F(IntegrityCheckTest, AnIndexThatDoesNotFollowTheRowsIsFoundWhicheverItIs) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    WriteFiveRecords();
    ASSERT_EQ(test::DamageIndex(path_, test::kCode + 1, d.kind, 2, 1), "");
    EXPECT_EQ(test::SqlFile(path_).Text("PRAGMA quick_check"), "ok");
    const auto before = std::filesystem::file_size(path_);
    Table t;
    ASSERT_EQ(t.file.Open(path_), 0) << t.file.Detail();
    EXPECT_EQ(t.file.CheckPages(), 0) << t.file.Detail();
    const std::vector<std::string> walked_damaged = FindingsApart(t.file);
    EXPECT_NE(walked_damaged[test::kCode].find(FindingOf(d, test::kCode + 1)), std::string::npos)
        << walked_damaged[test::kCode];
    EXPECT_EQ(walked_damaged[test::kCity], "");
    std::string other;
    EXPECT_EQ(t.file.CheckIndexes(test::kCode, &other), kFileSystemError);
    const std::string named =
        "El archivo " + path_ + " está dañado: no pasó la comprobación de integridad (";
    EXPECT_EQ(t.file.Detail().rfind(named, 0), 0u) << t.file.Detail();
    EXPECT_NE(t.file.Detail().find(FindingOf(d, test::kCode + 1)), std::string::npos)
        << t.file.Detail();
    EXPECT_TRUE(t.file.Damaged());
    EXPECT_EQ(test::BeginPass(t.file, "pasada"), kFileSystemError);
    EXPECT_EQ(t.file.Close(), 0);
    EXPECT_EQ(std::filesystem::file_size(path_), before);
    EXPECT_FALSE(std::filesystem::exists(path_ + "-journal"));

    WriteFiveRecords();
    ASSERT_EQ(test::DamageIndex(path_, test::kCity + 1, d.kind, 2, 1), "");
    ASSERT_EQ(t.file.Open(path_), 0) << t.file.Detail();
    EXPECT_EQ(t.file.CheckIndexes(test::kCode, &other), 0) << t.file.Detail();
    EXPECT_EQ(other.rfind(named, 0), 0u) << other;
    EXPECT_NE(other.find(FindingOf(d, test::kCity + 1)), std::string::npos) << other;
    const std::vector<std::string> other_damaged = FindingsApart(t.file);
    EXPECT_EQ(IntegrityFaultDetail(path_, other_damaged[test::kCity]), other);
    EXPECT_EQ(other_damaged[test::kCode], "");
    EXPECT_FALSE(t.file.Damaged());
    ASSERT_EQ(test::BeginPass(t.file, "pasada"), 0) << t.file.Detail();
    ASSERT_EQ(t.file.SetStart(test::kCode), 0);
    std::vector<int32_t> codes;
    while (!t.file.Eof() && t.file.Next() == 0) {
      codes.push_back(t.Code());
      if (codes.size() % 2 == 1) {
        ASSERT_EQ(t.file.Put(), 0) << t.file.Detail();
      }
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    int64_t left = -1;
    EXPECT_EQ(t.file.EndProgress(&left), 0) << t.file.Detail();
    EXPECT_EQ(left, 2);
    EXPECT_EQ(t.file.Close(), 0);
  }
}

// What the index check does not look at: a page that does not parse.
TEST_F(IntegrityCheckTest, APageThatDoesNotParseFailsItsCheck) {
  {
    const int64_t root = test::SqlFile(path_).RootPageOffset("records_key2");
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(root);
    f << std::string(12, '\x5A');
  }
  Table t;
  ASSERT_EQ(t.file.Open(path_), 0) << t.file.Detail();
  EXPECT_EQ(t.file.CheckPages(), kFileSystemError);
  EXPECT_NE(t.file.Detail().find("btreeInitPage() returns error code 11)"), std::string::npos)
      << t.file.Detail();
  EXPECT_EQ(t.file.Detail().find('\n'), std::string::npos) << t.file.Detail();
  EXPECT_EQ(t.file.Close(), 0);
}

// A row whose key column is not the key value and id that the format gives it (the walk's
// bound would pass it by) fails the index check, whether the column is too short, empty or
// NULL: the rows' read and the index's read both take such an entry in, and the row is
// named. A NULL needs the column's NOT NULL gone first, as a file damaged that far has it.
TEST_F(IntegrityCheckTest, ARowsDamagedKeyColumnFailsTheIndexCheck) {
  const std::string kDropNotNull =
      "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
      "'key1 BLOB NOT NULL', 'key1 BLOB') WHERE name = 'records';";
  const struct {
    const char* name;
    std::string damage;
  } kColumns[] = {
      {"short", "UPDATE records SET key1 = CAST(x'00' AS BLOB) WHERE id = 4"},
      {"empty", "UPDATE records SET key1 = x'' WHERE id = 4"},
      {"null", "UPDATE records SET key1 = NULL WHERE id = 4"},
  };
  const std::string named = "el registro 4 tiene dañada la columna de la clave 1";
  for (const auto& column : kColumns) {
    SCOPED_TRACE(column.name);
    WriteFiveRecords();
    ASSERT_EQ(test::SqlFile(path_).Exec(kDropNotNull), "");
    ASSERT_EQ(test::SqlFile(path_).Exec(column.damage), "");
    Table t;
    ASSERT_EQ(t.file.Open(path_), 0) << t.file.Detail();
    EXPECT_EQ(t.file.CheckPages(), 0) << t.file.Detail();
    EXPECT_EQ(FindingsApart(t.file)[0], named);
    std::string other;
    EXPECT_EQ(t.file.CheckIndexes(test::kCode, &other), kFileSystemError);
    EXPECT_NE(t.file.Detail().find(named), std::string::npos) << t.file.Detail();
    EXPECT_EQ(t.file.Close(), 0);
  }
}

// Reads made apart may see another station's commit between them: their states differ then,
// so that their sums are never set against each other as if damage had made them differ.
TEST_F(IntegrityCheckTest, ReadsApartTellACommitBetweenThem) {
  Table t;
  ASSERT_EQ(t.file.Open(path_), 0) << t.file.Detail();
  KeyEntries rows, indexes;
  ASSERT_EQ(t.file.ReadRowEntries(&rows), 0) << t.file.Detail();
  ASSERT_EQ(t.file.ReadIndexEntries(&indexes), 0) << t.file.Detail();
  EXPECT_EQ(rows.version, indexes.version);
  ASSERT_EQ(t.file.Close(), 0);
  ASSERT_EQ(test::SqlFile(path_).Exec("DELETE FROM records WHERE id = 3"), "");
  ASSERT_EQ(t.file.Open(path_), 0) << t.file.Detail();
  ASSERT_EQ(t.file.ReadIndexEntries(&indexes), 0) << t.file.Detail();
  EXPECT_NE(rows.version, indexes.version);
  EXPECT_EQ(t.file.Close(), 0);
}

// Another station's commit made just as a read begins, between the start of its
// transaction and its first page: either the read keeps the commit off, or the state it
// names is the one it read. Two reads that name one state agree, so that a sound file is
// never taken for a damaged one.
TEST_F(IntegrityCheckTest, ReadNamesTheStateItRead) {
  test::FaultVfs vfs;
  KeyEntries rows, indexes;
  {
    Table t;
    ASSERT_EQ(t.file.Open(path_), 0) << t.file.Detail();
    ASSERT_EQ(t.file.ReadIndexEntries(&indexes), 0) << t.file.Detail();
    ASSERT_EQ(t.file.Close(), 0);
  }
  Table t;
  ASSERT_EQ(t.file.Open(path_), 0) << t.file.Detail();
  std::string commit = "not made";
  // The change counter: bytes 24 to 27 of the file's header.
  vfs.AfterRead(path_, 24, 4,
                [&] { commit = test::SqlFile(path_).Exec("DELETE FROM records WHERE id = 3"); });
  ASSERT_EQ(t.file.ReadRowEntries(&rows), 0) << t.file.Detail();
  EXPECT_NE(commit, "not made");
  if (commit.empty()) {
    EXPECT_NE(rows.version, indexes.version);
    EXPECT_EQ(rows.sums[0].count, 4);
  } else {
    EXPECT_EQ(rows.version, indexes.version);
    EXPECT_EQ(IndexFinding(0, rows, indexes), "");
  }
  EXPECT_EQ(t.file.Close(), 0);
}

}  // namespace
}  // namespace files
