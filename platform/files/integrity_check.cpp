#include "platform/files/integrity_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/files/sqlite_statement.h"

namespace files {
namespace {

uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9;
  x ^= x >> 27;
  x *= 0x94d049bb133111eb;
  return x ^ (x >> 31);
}

// A 64-bit hash of one entry, a key column and its id: one multiply per 8 bytes, mixed
// well once at the end.
uint64_t EntryHash(std::string_view column, int64_t id) {
  constexpr uint64_t kOdd = 0x9e3779b97f4a7c15;
  uint64_t h = (static_cast<uint64_t>(id) ^ (uint64_t{column.size()} << 56)) * kOdd;
  size_t i = 0;
  for (; i + 8 <= column.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, column.data() + i, 8);
    h = (h ^ word) * kOdd;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, column.data() + i, column.size() - i);
  return Mix(h ^ tail);
}

// What one side holds of an index's entries: how many, and the sum of their hashes. The
// sum does not depend on the order of the entries, so that the table's rows, read by rowid,
// and the index's entries, read in key order, can be set against each other without sorting
// or holding either: equal sets of entries give equal sums, and a missing, extra or changed
// entry changes its side's sum unless two 64-bit hashes happen to collide.
struct EntrySum {
  int64_t count = 0;
  uint64_t sum = 0;
  void Add(std::string_view column, int64_t id) {
    ++count;
    sum += EntryHash(column, id);
  }
  bool operator==(const EntrySum&) const = default;
};

// The record's id as the 8 bytes that end its key columns.
bool EndsWithId(std::string_view column, int64_t id) {
  for (int i = 0; i < 8; ++i) {
    if (static_cast<uint8_t>(column[column.size() - 1 - i]) != static_cast<uint8_t>(id >> (8 * i)))
      return false;
  }
  return true;
}

// SQLite's order of two BLOBs.
bool Below(std::string_view a, std::string_view b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c < 0 || (c == 0 && a.size() < b.size());
}

std::string IndexName(size_t k) { return "records_key" + std::to_string(k + 1); }

std::string CountFinding(size_t k, int64_t entries, int64_t rows) {
  return "el índice " + IndexName(k) + " tiene " + std::to_string(entries) +
         " entradas y la tabla " + std::to_string(rows) + " registros";
}

// The rows' entries of each key in `keys`, read once by rowid: sums[i] gets key keys[i]'s,
// and findings[i] a finding for the first row whose column of that key is not the format's.
SqliteCode SumRows(sqlite3* db, const RecordLayout& layout, const std::vector<size_t>& keys,
                   std::vector<EntrySum>* sums, std::vector<std::string>* findings) {
  std::string sql = "SELECT id";
  std::vector<size_t> lengths;
  for (const size_t k : keys) {
    sql += ", key" + std::to_string(k + 1);
    size_t length = 8;
    for (const KeyPart& part : layout.keys[k].parts) length += layout.fields[part.field].size;
    lengths.push_back(length);
  }
  Statement rows;
  SqliteCode rc = rows.Prepare(db, sql + " FROM records NOT INDEXED");
  if (rc != SqliteCode::kOk) return rc;
  while ((rc = rows.Step()) == SqliteCode::kRow) {
    const int64_t id = rows.Int(0);
    for (size_t i = 0; i < keys.size(); ++i) {
      const int column_number = static_cast<int>(i) + 1;
      const std::string_view column = rows.Blob(column_number);
      (*sums)[i].Add(column, id);
      const bool sound = rows.Type(column_number) == SQLITE_BLOB && column.size() == lengths[i] &&
                         EndsWithId(column, id);
      if (!sound && (*findings)[i].empty()) {
        (*findings)[i] = "el registro " + std::to_string(id) +
                         " tiene dañada la columna de la clave " + std::to_string(keys[i] + 1);
      }
    }
  }
  rows.Reset();
  return rc == SqliteCode::kDone ? SqliteCode::kOk : rc;
}

// The entries of key k's index, read from the index alone in its order; a finding when two
// do not ascend.
SqliteCode SumIndex(sqlite3* db, size_t k, EntrySum* sum, std::string* finding) {
  const std::string column = "key" + std::to_string(k + 1);
  Statement entries;
  SqliteCode rc = entries.Prepare(db, "SELECT " + column + ", id FROM records INDEXED BY " +
                                          IndexName(k) + " ORDER BY " + column);
  if (rc != SqliteCode::kOk) return rc;
  std::string previous;
  while ((rc = entries.Step()) == SqliteCode::kRow) {
    const std::string_view entry = entries.Blob(0);
    if (sum->count > 0 && !Below(previous, entry) && finding->empty()) {
      *finding = "las entradas del índice " + IndexName(k) + " no están en orden";
    }
    sum->Add(entry, entries.Int(1));
    previous.assign(entry);
  }
  entries.Reset();
  return rc == SqliteCode::kDone ? SqliteCode::kOk : rc;
}

// Each index of `keys` set against the rows' entries of its key; (*findings)[k] gets the
// first fault of key k: a row's column, then the count, then the entries, then their order.
SqliteCode CompareWithRows(sqlite3* db, const RecordLayout& layout, const std::vector<size_t>& keys,
                           std::vector<std::string>* findings) {
  findings->assign(layout.keys.size(), "");
  std::vector<EntrySum> rows(keys.size());
  std::vector<std::string> row_findings(keys.size());
  SqliteCode rc = SumRows(db, layout, keys, &rows, &row_findings);
  for (size_t i = 0; rc == SqliteCode::kOk && i < keys.size(); ++i) {
    const size_t k = keys[i];
    EntrySum index;
    std::string disorder;
    rc = SumIndex(db, k, &index, &disorder);
    std::string& finding = (*findings)[k];
    if (!row_findings[i].empty()) {
      finding = row_findings[i];
    } else if (index.count != rows[i].count) {
      finding = CountFinding(k, index.count, rows[i].count);
    } else if (index != rows[i]) {
      finding = "el índice " + IndexName(k) +
                " no corresponde a la tabla: una entrada señala a otro registro o a ninguno, o no "
                "lleva la clave de su registro";
    } else {
      finding = disorder;
    }
  }
  return rc;
}

}  // namespace

SqliteCode QuickCheck(sqlite3* db, std::string* finding) {
  Statement check;
  SqliteCode rc = check.Prepare(db, "PRAGMA quick_check(1)");
  if (rc == SqliteCode::kOk) rc = check.Step();
  if (rc != SqliteCode::kRow) return rc;
  *finding = check.Text(0);
  check.Reset();
  if (*finding == "ok") finding->clear();
  // A finding about a page comes after a line that names the database: one line is kept.
  constexpr std::string_view kHeading = "*** in database main ***\n";
  if (finding->starts_with(kHeading)) finding->erase(0, kHeading.size());
  std::replace(finding->begin(), finding->end(), '\n', ' ');
  return SqliteCode::kOk;
}

SqliteCode CompareIndexWithRows(sqlite3* db, const RecordLayout& layout, size_t key,
                                std::string* finding) {
  std::vector<std::string> findings;
  const SqliteCode rc = CompareWithRows(db, layout, {key}, &findings);
  *finding = findings[key];
  return rc;
}

SqliteCode CompareOtherIndexesWithRows(sqlite3* db, const RecordLayout& layout, size_t walked,
                                       size_t part, size_t parts,
                                       std::vector<std::string>* findings) {
  std::vector<size_t> others;
  for (size_t k = 0; k < layout.keys.size(); ++k) {
    if (k != walked) others.push_back(k);
  }
  const size_t n = others.size();
  return CompareWithRows(
      db, layout,
      std::vector<size_t>(others.begin() + static_cast<ptrdiff_t>(part * n / parts),
                          others.begin() + static_cast<ptrdiff_t>((part + 1) * n / parts)),
      findings);
}

}  // namespace files
