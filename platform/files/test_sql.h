// For the tests: a record file opened with SQLite itself, beside the record layer, as
// another program (or the sqlite3 shell) would open it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace files::test {

class SqlFile {
 public:
  enum class Access { kReadWrite, kReadOnly };

  // Opens an existing file; a missing one is not created (IsOpen is false and every call
  // fails, Exec with the reason).
  explicit SqlFile(const std::string& path, Access access = Access::kReadWrite);
  ~SqlFile();
  SqlFile(const SqlFile&) = delete;
  SqlFile& operator=(const SqlFile&) = delete;

  bool IsOpen() const { return db_ != nullptr; }

  // Runs the statements of `sql` in turn; SQLite's text for the first that fails, empty when
  // all of them ran.
  std::string Exec(const std::string& sql);
  // The first column of the first row of the last statement of `sql` that gives a row;
  // empty (or 0) when none does.
  std::string Text(const std::string& sql);
  int64_t Number(const std::string& sql);
  // Where in the file the root page of the table or index `name` begins.
  int64_t RootPageOffset(const std::string& name);

 private:
  sqlite3* db_ = nullptr;
  std::string open_error_;  // why the open failed
};

// Lays under `index`, an index of the table records, a b-tree of the entries that the query
// `entries` gives as (key column, id) rows, as a damaged index would hold them: its
// declaration stays, every page is used once (SQLite's quick check passes), and the
// entries no longer follow the rows. SQLite's text of the first failure, empty on success.
std::string ForgeIndex(const std::string& path, const std::string& index,
                       const std::string& entries);

// What a damaged index holds for the record `victim` instead of its entry, beside the
// record `other`: an entry that points at `other`, or at no record; its entry under
// another key value; no entry, while `other` has two (the same entry twice). Every one
// leaves the index with as many entries as the table has rows, and passes SQLite's page
// check. kMissing leaves out the entry alone.
enum class IndexDamage {
  kEntryToAnotherRow,
  kEntryToNoRow,
  kStaleKey,
  kMissingPairedWithDuplicate,
  kMissing
};
// The damage laid into the index of key `key_number` (from 1) of the file at `path`; empty
// on success, else what failed.
std::string DamageIndex(const std::string& path, int key_number, IndexDamage damage, int64_t victim,
                        int64_t other);

// Writes `to` over the only place in the file whose bytes are `from` (as long as `to`): a
// fault inside a page that SQLite's page check does not look at. Empty on success.
std::string OverwriteBytes(const std::string& path, const std::string& from, const std::string& to);

}  // namespace files::test
