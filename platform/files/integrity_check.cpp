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

// A 64-bit hash of one entry, a key column and its id.
uint64_t EntryHash(std::string_view column, int64_t id) {
  uint64_t h = Mix(static_cast<uint64_t>(id) ^ 0x9e3779b97f4a7c15);
  size_t i = 0;
  for (; i + 8 <= column.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, column.data() + i, 8);
    h = Mix(h ^ word);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, column.data() + i, column.size() - i);
  return Mix(h ^ tail ^ (uint64_t{column.size()} << 56));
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

// The rows' entries of every key, read by rowid; a row whose column of key k is not one
// of the format's gets a finding for k (the first only).
SqliteCode SumRows(sqlite3* db, const RecordLayout& layout, std::vector<EntrySum>* sums,
                   std::vector<std::string>* findings) {
  std::vector<size_t> lengths;
  std::string sql = "SELECT id";
  for (size_t k = 0; k < layout.keys.size(); ++k) {
    size_t length = 8;
    for (const KeyPart& part : layout.keys[k].parts) length += layout.fields[part.field].size;
    lengths.push_back(length);
    sql += ", key" + std::to_string(k + 1);
  }
  Statement rows;
  SqliteCode rc = rows.Prepare(db, sql + " FROM records NOT INDEXED");
  if (rc != SqliteCode::kOk) return rc;
  while ((rc = rows.Step()) == SqliteCode::kRow) {
    const int64_t id = rows.Int(0);
    for (size_t k = 0; k < lengths.size(); ++k) {
      const std::string_view column = rows.Blob(static_cast<int>(k) + 1);
      (*sums)[k].Add(column, id);
      const bool sound = rows.Type(static_cast<int>(k) + 1) == SQLITE_BLOB &&
                         column.size() == lengths[k] && EndsWithId(column, id);
      if (!sound && (*findings)[k].empty()) {
        (*findings)[k] = "el registro " + std::to_string(id) +
                         " tiene dañada la columna de la clave " + std::to_string(k + 1);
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

SqliteCode CompareIndexesWithRows(sqlite3* db, const RecordLayout& layout,
                                  std::vector<std::string>* findings) {
  const size_t keys = layout.keys.size();
  findings->assign(keys, "");
  std::vector<EntrySum> rows(keys);
  SqliteCode rc = SumRows(db, layout, &rows, findings);
  for (size_t k = 0; rc == SqliteCode::kOk && k < keys; ++k) {
    EntrySum index;
    std::string disorder;
    rc = SumIndex(db, k, &index, &disorder);
    if (rc != SqliteCode::kOk || !(*findings)[k].empty()) continue;
    if (index.count != rows[k].count) {
      (*findings)[k] = "el índice " + IndexName(k) + " tiene " + std::to_string(index.count) +
                       " entradas y la tabla " + std::to_string(rows[k].count) + " registros";
    } else if (index != rows[k]) {
      (*findings)[k] = "el índice " + IndexName(k) +
                       " no corresponde a la tabla: una entrada señala a otro " +
                       "registro o a ninguno, o no lleva la clave de su registro";
    } else {
      (*findings)[k] = disorder;
    }
  }
  return rc;
}

}  // namespace files
