#include "platform/files/keyed_file_open.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/files/errors.h"
#include "platform/files/file_header.h"
#include "platform/files/key_encoding.h"
#include "platform/files/lock_file.h"
#include "platform/files/sqlite_statement.h"
#include "platform/files/stored_layout.h"

namespace files {
namespace {

// Pages of new files. A record of 1 to 3 KB fills a small page alone and spills into
// overflow pages; 64 KB pages hold tens of records, so that a walk that rewrites them in key
// order writes each page (and journals it) once for many records. Measured on a conversion
// run's rewrite: half the time of the default 4 KB.
constexpr char kPageSizePragma[] = "PRAGMA page_size = 65536";

// The page cache of an open file, in KiB (a negative cache_size counts KiB). A write group
// of about 100 ms rewrites some tens of MB of pages; with SQLite's default 2 MB the cache
// spills dirty pages to the file in mid-group, with an extra sync of the journal each time.
// Pages are taken as they are used, so a file that is only looked up costs little.
constexpr char kCacheSizePragma[] = "PRAGMA cache_size = -65536";
// The cache of a read that passes each page once, in order: a few pages would do.
constexpr char kPassingCacheSizePragma[] = "PRAGMA cache_size = -512";

// SQLite's settings for the whole process, made before it starts (hence at the program's
// start):
// - It counts every allocation under one process-wide mutex unless told not to. The
//   conversion run checks files on threads of their own beside the run, and the system's
//   SQLite is built without lookaside memory, so nearly every value a check reads is an
//   allocation: counted, the run's own allocations would queue behind the checks' on that
//   mutex.
// - A statement that writes several rows keeps the pages it changes in a journal of its
//   own, in memory up to a threshold and in a temporary file beyond. SQLite's threshold
//   (64 KiB) is below one 64 KiB page with its header, so each insert of a batch of marks
//   wrote a page to a temporary file: a kilobyte for every record converted.
constexpr int kStatementJournalInMemory = 4 * 65536 + 4096;
[[maybe_unused]] const bool kProcessSettings =
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK &&
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kStatementJournalInMemory) == SQLITE_OK;

// A new empty file for `layout` at `path`. On failure *system_error is the system's error
// (0 when there is none) and *message SQLite's account.
SqliteCode WriteEmptyFile(const std::string& path, const RecordLayout& layout, int* system_error,
                          std::string* message) {
  sqlite3* db = nullptr;
  SqliteCode rc{sqlite3_open_v2(path.c_str(), &db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                nullptr)};
  if (rc == SqliteCode::kOk) rc = Exec(db, kPageSizePragma);
  if (rc == SqliteCode::kOk) rc = Exec(db, "BEGIN");
  if (rc == SqliteCode::kOk) rc = Exec(db, SchemaSql(layout).c_str());
  if (rc == SqliteCode::kOk) rc = WriteLayout(db, layout);
  if (rc == SqliteCode::kOk) rc = Exec(db, "COMMIT");
  *system_error = db != nullptr ? sqlite3_system_errno(db) : 0;
  *message = db != nullptr ? sqlite3_errmsg(db) : CodeText(rc);
  sqlite3_close(db);
  return rc;
}

// The journal and sync settings of every open, rather than the library's defaults: the
// rollback journal (never WAL, which shared network folders cannot carry), and EXTRA
// sync, under which a commit that has returned survives a power cut: the journal is
// synced before the file is written, the file before the journal is deleted, and the
// folder after that deletion, so that the journal cannot come back and undo the commit.
// A file another program switched to WAL is taken back to the journal; while such a
// program keeps it open that cannot be done, and the file is refused.
int SetDurability(sqlite3* db, runtime::Env* env, const std::string& path, ErrorReport* errors) {
  std::string mode;
  SqliteCode rc = SqliteCode::kOk;
  {
    const HoldCheckWait hold_check(db);
    rc = SetJournalModeDelete(db, &mode);
  }
  // Busy is a file in WAL mode that another program has open, or one that another
  // station keeps locked in a write: the header tells them apart.
  if (Primary(rc) == SqliteCode::kBusy && WriteVersionOf(env, path) != 2) return errors->Held();
  if ((rc == SqliteCode::kOk && mode != "delete") || Primary(rc) == SqliteCode::kBusy) {
    return errors->Done(
        kAccessDenied, "El archivo " + path +
                           " está en modo WAL y otro programa lo tiene abierto; " +
                           "ciérrelo y vuelva a intentarlo, pues este archivo solo se usa con el " +
                           "diario de reversión");
  }
  if (rc == SqliteCode::kOk) rc = Exec(db, "PRAGMA synchronous=EXTRA");
  if (rc == SqliteCode::kOk) return kNoError;
  return errors->FailSql(rc, db);
}

// The lock file of the data file at `path`, with the sentence of a failure to open it.
int OpenLockFileFor(runtime::Env* env, const std::string& path, ErrorReport* errors,
                    std::unique_ptr<runtime::File>* lock_file) {
  int error = 0;
  if (OpenLockFile(env, path, lock_file, &error) == kNoError) return kNoError;
  return errors->FailBesideFile(error, LockFilePath(path));
}

}  // namespace

int CheckKeysOrderable(const RecordLayout& layout, ErrorReport* errors) {
  for (const KeyDecl& key : layout.keys) {
    for (const KeyPart& part : key.parts) {
      if (!IsKeyableType(layout.fields[part.field].type))
        return errors->FailUnorderableKey(key.name);
    }
  }
  return kNoError;
}

int TakeCreateShare(runtime::Env* env, const std::string& path, ErrorReport* errors,
                    std::unique_ptr<runtime::File>* lock_file) {
  if (int rc = OpenLockFileFor(env, path, errors, lock_file); rc != kNoError) return rc;
  const int rc = (*lock_file)->TakeSoleShare();
  if (rc == kFileSystemError) return errors->FailLockFile(**lock_file);
  return rc == kNoError ? kNoError : errors->OpenSoCannotReplace(rc);
}

int TakeOpenShare(runtime::Env* env, const std::string& path, int mode, int seconds,
                  ErrorReport* errors, std::unique_ptr<runtime::File>* lock_file) {
  if (int rc = OpenLockFileFor(env, path, errors, lock_file); rc != kNoError) return rc;
  const int rc = TakeOpenShareWaiting(env, **lock_file, mode, seconds);
  if (rc == kFileSystemError) return errors->FailLockFile(**lock_file);
  return rc == kNoError ? kNoError : errors->OpenInAnotherMode(rc);
}

int OpenConnection(runtime::Env* env, const std::string& path, ErrorReport* errors, sqlite3** db) {
  const SqliteCode rc{
      sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)};
  if (rc != SqliteCode::kOk) return errors->FailSql(rc, *db);
  sqlite3_busy_timeout(*db, kBusyTimeoutMs);
  if (int code = SetDurability(*db, env, path, errors); code != kNoError) return code;
  SetPageCache(*db, false);
  return kNoError;
}

int BuildEmptyFile(runtime::Env* env, const std::string& path, const RecordLayout& layout,
                   ErrorReport* errors) {
  const std::string temporary = path + ".nuevo";
  env->RemoveFile(temporary, nullptr);
  env->RemoveFile(temporary + "-journal", nullptr);
  int system_error = 0;
  std::string message;
  if (WriteEmptyFile(temporary, layout, &system_error, &message) != SqliteCode::kOk) {
    env->RemoveFile(temporary, nullptr);
    if (system_error != 0) return errors->FailBesideFile(system_error, temporary);
    return errors->Done(kFileSystemError,
                        "No se pudo crear el archivo " + path + " (" + message + ")");
  }
  if (int code = env->MoveOver(temporary, path); code != kNoError) {
    env->RemoveFile(temporary, nullptr);
    return errors->FailCode(code);
  }
  return errors->Done(kNoError);
}

void SetPageCache(sqlite3* db, bool passing_read) {
  Exec(db,
       passing_read ? kPassingCacheSizePragma : kCacheSizePragma);  // another size only costs time
}

SqliteCode SetJournalModeDelete(sqlite3* db, std::string* mode) {
  return SqliteCode{sqlite3_exec(
      db, "PRAGMA journal_mode=DELETE",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "";
        return 0;
      },
      mode, nullptr)};
}

SqliteCode CheckWholePages(sqlite3* db, runtime::Env* env, const std::string& path,
                           std::string* cut_short) {
  SqliteCode rc = Exec(db, "BEGIN");
  if (rc != SqliteCode::kOk) return rc;
  int64_t pages = 0, page_size = 0;
  rc = QueryInteger(db, "PRAGMA page_count", &pages);
  if (rc == SqliteCode::kOk) rc = QueryInteger(db, "PRAGMA page_size", &page_size);
  int64_t size = 0;
  if (rc == SqliteCode::kOk && env->SizeOfFile(path, &size) == kNoError &&
      size != pages * page_size) {
    *cut_short = "El archivo " + path + " está dañado: mide " + std::to_string(size) +
                 " bytes y debería medir " + std::to_string(pages * page_size);
  }
  // A read transaction left open would stand in the way of the instance's first group.
  const SqliteCode commit = Exec(db, "COMMIT");
  return rc != SqliteCode::kOk ? rc : commit;
}

SqliteCode ChooseWriteInPlace(sqlite3* db, const RecordLayout& layout, bool* in_place) {
  int64_t triggers = 0;
  const SqliteCode rc = QueryInteger(
      db, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'records'",
      &triggers);
  if (rc != SqliteCode::kOk) return rc;
  *in_place = triggers == 0 && layout.memos.empty();
  return SqliteCode::kOk;
}

}  // namespace files
