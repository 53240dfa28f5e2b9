/*
 * Runs the reads behind a keyed file's integrity checks over an open sqlite3 handle. QuickCheck
 * reduces SQLite's page check to one line. The two entry reads each sum every key's entries, once
 * from the table's rows and once from each index, and end by reading the header's change counter.
 * Two sums can then be set against each other only when both reads saw the same counter.
 */
#include "platform/files/integrity_check.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/files/sqlite_statement.h"

namespace files {
namespace {

// The record's id as the 8 bytes that end its key columns.
bool EndsWithId(std::string_view column, int64_t id) {
  // Byte i from the end must equal bits 8i to 8i+7 of the id, so id 3 ends in seven zero bytes and
  // then 03. The caller checks the length first, which keeps this from reading a column shorter
  // than 8 bytes.
  for (int i = 0; i < 8; ++i) {
    if (static_cast<uint8_t>(column[column.size() - 1 - i]) != static_cast<uint8_t>(id >> (8 * i)))
      return false;
  }
  return true;
}

// SQLite's order of two BLOBs: bytes compared unsigned, a prefix first. The comparison of
// views also takes an empty one (a NULL column's) that points at no data.
bool Below(std::string_view a, std::string_view b) { return a < b; }

}  // namespace

SqliteCode QuickCheck(sqlite3* db, std::string* finding) {
  Statement check;
  // quick_check(1) stops at its first finding; its single row reads "ok" when there is none.
  SqliteCode rc = check.Prepare(db, "PRAGMA quick_check(1)");
  if (rc == SqliteCode::kOk) rc = check.Step();
  if (rc != SqliteCode::kRow) return rc;
  *finding = check.Text(0);
  check.Reset();
  if (*finding == "ok") finding->clear();
  // A finding about a page comes after a line that names the database: one line is kept.
  constexpr std::string_view kHeading = "*** in database main ***\n";
  if (finding->starts_with(kHeading)) finding->erase(0, kHeading.size());
  // Newlines left in the finding become spaces, so that it fits inside one sentence.
  std::replace(finding->begin(), finding->end(), '\n', ' ');
  return SqliteCode::kOk;
}

SqliteCode ReadFileVersion(sqlite3* db, uint32_t* version) {
  sqlite3_file* file = nullptr;
  int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
  if (rc != SQLITE_OK) return SqliteCode{rc};
  uint8_t counter[4];
  // Reads the change counter at bytes 24 to 27 through the connection's own file; the bytes 00 00
  // 01 02 give 258.
  rc = file->pMethods->xRead(file, counter, sizeof counter, 24);
  if (rc != SQLITE_OK) return SqliteCode{rc};
  *version = uint32_t{counter[0]} << 24 | uint32_t{counter[1]} << 16 | uint32_t{counter[2]} << 8 |
             counter[3];
  return SqliteCode::kOk;
}

SqliteCode ReadRowEntries(sqlite3* db, const RecordLayout& layout, KeyEntries* rows) {
  const size_t keys = layout.keys.size();
  *rows = KeyEntries{};
  rows->sums.resize(keys);
  rows->faults.resize(keys);
  std::string sql = "SELECT id";
  std::vector<size_t> lengths;
  for (size_t k = 0; k < keys; ++k) {
    sql += ", key" + std::to_string(k + 1);
    // Each key column is 8 bytes of id plus its parts' field sizes, so parts of 4 and 10 bytes
    // give 22.
    size_t length = 8;
    for (const KeyPart& key_part : layout.keys[k].parts)
      length += layout.fields[key_part.field].size;
    lengths.push_back(length);
  }
  Statement statement;
  // NOT INDEXED makes SQLite scan the table itself, so that these sums never come from an index.
  SqliteCode rc = statement.Prepare(db, sql + " FROM records NOT INDEXED");
  if (rc != SqliteCode::kOk) return rc;
  while ((rc = statement.Step()) == SqliteCode::kRow) {
    const int64_t id = statement.Int(0);
    for (size_t k = 0; k < keys; ++k) {
      const int column_number = static_cast<int>(k) + 1;
      const std::string_view column = statement.Blob(column_number);
      // Every row is summed, sound or not, so a damaged column also shows as a difference against
      // the index's sum.
      rows->sums[k].Add(column, id);
      // A NULL column reads as an empty view and fails the type test. The size test comes before
      // EndsWithId. Only the first fault of each key is kept.
      const bool sound = statement.Type(column_number) == SQLITE_BLOB &&
                         column.size() == lengths[k] && EndsWithId(column, id);
      if (!sound && rows->faults[k].empty()) {
        rows->faults[k] = "el registro " + std::to_string(id) +
                          " tiene dañada la columna de la clave " + std::to_string(k + 1);
      }
    }
  }
  statement.Reset();
  // Only a scan that ran to its end reads the version; an error from Step is returned as it is.
  return rc == SqliteCode::kDone ? ReadFileVersion(db, &rows->version) : rc;
}

SqliteCode ReadIndexEntries(sqlite3* db, const RecordLayout& layout, KeyEntries* indexes) {
  const size_t keys = layout.keys.size();
  *indexes = KeyEntries{};
  indexes->sums.resize(keys);
  indexes->faults.resize(keys);
  SqliteCode rc = SqliteCode::kOk;
  for (size_t k = 0; rc == SqliteCode::kOk && k < keys; ++k) {
    const std::string column = "key" + std::to_string(k + 1);
    Statement entries;
    // INDEXED BY makes SQLite read this key's own index, and the prepare fails when that index is
    // gone.
    rc = entries.Prepare(db, "SELECT " + column + ", id FROM records INDEXED BY " + IndexName(k) +
                                 " ORDER BY " + column);
    if (rc != SqliteCode::kOk) return rc;
    EntrySum& sum = indexes->sums[k];
    std::string previous;
    while ((rc = entries.Step()) == SqliteCode::kRow) {
      const std::string_view entry = entries.Blob(0);
      // The entries must strictly ascend, so two equal entries are also a fault. The first entry,
      // with nothing summed yet, has nothing to compare with.
      if (sum.count > 0 && !Below(previous, entry) && indexes->faults[k].empty()) {
        indexes->faults[k] = "las entradas del índice " + IndexName(k) + " no están en orden";
      }
      sum.Add(entry, entries.Int(1));
      // The bytes are copied, because entry is a view into the statement's current row.
      previous.assign(entry);
    }
    entries.Reset();
    // kDone becomes kOk so that the loop goes on to the next key; any other code stops it.
    if (rc == SqliteCode::kDone) rc = SqliteCode::kOk;
  }
  return rc == SqliteCode::kOk ? ReadFileVersion(db, &indexes->version) : rc;
}

}  // namespace files
