/*
 * Gives tests direct access to SQLite files and ways to damage them on purpose. SqlFile opens one
 * file, returns error text from Exec and a single value from Text and Number. ForgeIndex replaces
 * an index's entries by building a WITHOUT ROWID table with the wanted entries and swapping the
 * two root pages in the schema. DamageIndex picks those entries for each kind of damage.
 * OverwriteBytes then edits the raw file where SQL cannot reach.
 */
#include "platform/files/test_sql.h"

#include <fstream>
#include <iterator>

namespace files::test {

// On a failed open the message is kept and the handle closed and nulled, so every later Exec
// returns that message and Text returns empty.
SqlFile::SqlFile(const std::string& path, Access access) {
  const int flags = access == Access::kReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    open_error_ = "cannot open " + path + ": " + sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

SqlFile::~SqlFile() { sqlite3_close(db_); }

// Returns empty text on success; otherwise the error text, taken from the message sqlite3_exec
// produced, or from the connection when there is none.
std::string SqlFile::Exec(const std::string& sql) {
  if (db_ == nullptr) return open_error_;
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return "";
  std::string text = error != nullptr ? error : sqlite3_errmsg(db_);
  sqlite3_free(error);
  return text;
}

std::string SqlFile::Text(const std::string& sql) {
  std::string value;
  const char* rest = sql.c_str();
  while (db_ != nullptr && *rest != '\0') {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, rest, -1, &statement, &rest) != SQLITE_OK) break;
    if (statement == nullptr) break;  // only blanks or comments were left
    if (sqlite3_step(statement) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(statement);
  }
  return value;
}

int64_t SqlFile::Number(const std::string& sql) {
  const std::string text = Text(sql);
  // Empty text, such as a query that found no row, gives 0; text that is not a number makes
  // std::stoll throw.
  return text.empty() ? 0 : std::stoll(text);
}

int64_t SqlFile::RootPageOffset(const std::string& name) {
  const int64_t page = Number("SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'");
  // Pages count from 1, so root page 3 with 4096-byte pages lies at offset 8192.
  return (page - 1) * Number("PRAGMA page_size");
}

// The entries go into a table without rowid whose primary key is (key column, id): its
// b-tree is an index's, entry for entry. The two roots are swapped in the schema, and
// dropping the table frees the index's own pages. Each step reads the schema anew.
std::string ForgeIndex(const std::string& path, const std::string& index,
                       const std::string& entries) {
  std::string error = SqlFile(path).Exec(
      "CREATE TABLE forged (k, r, PRIMARY KEY (k, r)) WITHOUT ROWID;"
      "INSERT INTO forged " +
      entries);
  if (!error.empty()) return error;
  {
    SqlFile file(path);
    const int64_t index_root =
        file.Number("SELECT rootpage FROM sqlite_master WHERE name = '" + index + "'");
    const int64_t forged_root =
        file.Number("SELECT rootpage FROM sqlite_master WHERE name = 'forged'");
    error = file.Exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = " +
                      std::to_string(forged_root) + " WHERE name = '" + index +
                      "'; UPDATE sqlite_master SET rootpage = " + std::to_string(index_root) +
                      " WHERE name = 'forged';");
  }
  return error.empty() ? SqlFile(path).Exec("DROP TABLE forged") : error;
}

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Reads two hex digits per byte; an odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace

std::string DamageIndex(const std::string& path, int key_number, IndexDamage damage, int64_t victim,
                        int64_t other) {
  // A key_number of 2 names the column "key2" and the index "records_key2".
  const std::string column = "key" + std::to_string(key_number), index = "records_" + column;
  const std::string victim_row = " FROM records WHERE id = " + std::to_string(victim);
  // Every case leaves out the victim's own entry; each case may then add a wrong entry in its
  // place.
  std::string entries =
      "SELECT " + column + ", id FROM records WHERE id <> " + std::to_string(victim);
  // The second entry of `other` is forged one above its own (the last byte of the id that
  // ends every key column, one more), where nothing lies between them, and then made its
  // copy byte for byte.
  std::string own, above;
  switch (damage) {
    case IndexDamage::kEntryToAnotherRow:
      entries += " UNION ALL SELECT " + column + ", " + std::to_string(other) + victim_row;
      break;
    case IndexDamage::kEntryToNoRow:
      entries +=
          " UNION ALL SELECT " + column + ", (SELECT max(id) + 100 FROM records)" + victim_row;
      break;
    case IndexDamage::kStaleKey:
      entries +=
          " UNION ALL SELECT CAST(x'FE' || substr(" + column + ", 2) AS BLOB), id" + victim_row;
      break;
    case IndexDamage::kMissingPairedWithDuplicate: {
      own = FromHex(SqlFile(path).Text("SELECT hex(" + column +
                                       ") FROM records WHERE id = " + std::to_string(other)));
      // A last byte of 0xFF cannot be raised by one without a carry into the byte before it.
      if (own.empty() || own.back() == '\xFF') return "no column to copy";
      above = own;
      ++above.back();
      std::string hex;
      for (unsigned char c : above)
        hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
      entries += " UNION ALL SELECT x'" + hex + "', " + std::to_string(other);
      break;
    }
    case IndexDamage::kMissing: break;
  }
  std::string error = ForgeIndex(path, index, entries);
  // Only the kMissingPairedWithDuplicate case sets `own`.
  if (error.empty() && !own.empty()) error = OverwriteBytes(path, above, own);
  return error;
}

std::string OverwriteBytes(const std::string& path, const std::string& from,
                           const std::string& to) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t at = bytes.find(from);
  // A match found twice, or not at all, writes nothing.
  if (at == std::string::npos || bytes.find(from, at + 1) != std::string::npos)
    return "not exactly once in " + path;
  std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(at));
  out.write(to.data(), static_cast<std::streamsize>(to.size()));
  // The stream fails when the file cannot be opened for update or the write does not complete.
  return out ? "" : "cannot write " + path;
}

}  // namespace files::test
