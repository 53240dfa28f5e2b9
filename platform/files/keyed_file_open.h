// What opening a keyed file takes and checks of it, beside its layout (stored_layout.h):
// its lock file (lock_file.h), the connection with its busy timeout and its journal, whole
// pages, the choice of writing in place; and the build of a new empty file.
// The functions that return the driver's code leave its sentence in the instance's
// ErrorReport; those that return SQLite's leave that to the instance.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "platform/files/keyed_file_errors.h"
#include "platform/files/layout.h"
#include "platform/files/sqlite_code.h"
#include "platform/runtime/env.h"

namespace files {

// How long a write waits for another station's commit before it gives up with 32.
inline constexpr int kBusyTimeoutMs = 10000;
// How long the check for a station that holds the file waits: far longer than any commit,
// far shorter than a write that would wait behind a station that keeps the file.
inline constexpr int kHoldCheckTimeoutMs = 2000;

// While it lives, a statement on `db` waits for another station's lock only as long as the
// check for a station that holds the file; then as long as a write, as after every open.
class HoldCheckWait {
 public:
  explicit HoldCheckWait(sqlite3* db) : db_(db) { sqlite3_busy_timeout(db_, kHoldCheckTimeoutMs); }
  ~HoldCheckWait() { sqlite3_busy_timeout(db_, kBusyTimeoutMs); }
  HoldCheckWait(const HoldCheckWait&) = delete;
  HoldCheckWait& operator=(const HoldCheckWait&) = delete;

 private:
  sqlite3* const db_;
};

// Every key component must be of a type that key_encoding.h orders.
int CheckKeysOrderable(const RecordLayout& layout, ErrorReport* errors);
// The lock file beside the data file at `path` (lock_file.h), opened into *lock_file with
// the share of Create: the sole one, refused (5) while anyone has the file open.
int TakeCreateShare(runtime::Env* env, const std::string& path, ErrorReport* errors,
                    std::unique_ptr<runtime::File>* lock_file);
// The same with the share of Open in `mode`, waiting up to `seconds` for an opener whose mode
// excludes this one to close.
int TakeOpenShare(runtime::Env* env, const std::string& path, int mode, int seconds,
                  ErrorReport* errors, std::unique_ptr<runtime::File>* lock_file);
// The connection to the file at `path`, set up for every open: its busy timeout, the
// rollback journal and the syncs that make a commit durable, the page cache. On failure
// *db may hold a connection for the caller to close.
int OpenConnection(runtime::Env* env, const std::string& path, ErrorReport* errors, sqlite3** db);
// The page cache of an open file, or, for a read that passes each page of the file once (an
// integrity check), a small one: checks that run beside a conversion keep its memory flat.
void SetPageCache(sqlite3* db, bool passing_read);
// A new empty file for `layout` at `path`, written beside it and moved over it.
int BuildEmptyFile(runtime::Env* env, const std::string& path, const RecordLayout& layout,
                   ErrorReport* errors);

// Switches the file to the rollback journal; *mode is the journal mode SQLite reports.
SqliteCode SetJournalModeDelete(sqlite3* db, std::string* mode);

// A quick look at the structure at open: the file must be exactly the whole pages that
// its header counts. SQLite rounds a file cut short up to whole pages and, when the cut
// is small, reads and writes it as if nothing were missing; such a file is refused as
// damaged (*cut_short says how). The check runs under a read lock, so that no writer
// changes the size meanwhile.
SqliteCode CheckWholePages(sqlite3* db, runtime::Env* env, const std::string& path,
                           std::string* cut_short);

// Whether a rewrite that keeps the keys may write the record's data in place through
// SQLite's BLOB handle. Such a write passes by the table's triggers (rules someone gave
// the file with sqlite3) and writes `data` alone, not the memos the buffer may have
// changed: files with either have every record written with an UPDATE.
SqliteCode ChooseWriteInPlace(sqlite3* db, const RecordLayout& layout, bool* in_place);

}  // namespace files
