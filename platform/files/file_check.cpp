#include "platform/files/file_check.h"

#include <sqlite3.h>

#include "platform/files/errors.h"
#include "platform/files/keyed_file_open.h"
#include "platform/files/sqlite_statement.h"
#include "platform/runtime/env.h"

namespace files {
namespace {

// The integrity check looks every row up in every index: with the indexes in the page
// cache it took 10 s instead of 22 s on a 400 MB file with 12 indexes (copy_check_bench).
// Memory-mapped reading was faster still, but a read error on a mapped file kills the
// process instead of failing the call, and these files may lie in network folders.
constexpr const char* kCacheSize = "PRAGMA cache_size = -131072";  // KiB

// The first fault the checks find, empty when there is none.
std::string FirstFault(sqlite3* db) {
  Statement integrity;
  SqliteCode rc = integrity.Prepare(db, "PRAGMA integrity_check");
  if (rc != SqliteCode::kOk) return sqlite3_errmsg(db);
  rc = integrity.Step();
  if (rc != SqliteCode::kRow) return sqlite3_errmsg(db);
  const std::string verdict(integrity.Text(0));
  integrity.Reset();
  if (verdict != "ok") return verdict;

  Statement length;
  if (length.Prepare(db, "SELECT value FROM layout WHERE item = 'record_length'") !=
          SqliteCode::kOk ||
      length.Step() != SqliteCode::kRow) {
    return "no tiene la tabla de estructura de un archivo de datos";
  }
  const int64_t record_length = length.Int(0);
  length.Reset();

  Statement wrong;
  if (wrong.Prepare(
          db, "SELECT count(*) FROM records WHERE typeof(data) <> 'blob' OR length(data) <> ?1") !=
      SqliteCode::kOk) {
    return sqlite3_errmsg(db);
  }
  wrong.Bind(1, record_length);
  if (wrong.Step() != SqliteCode::kRow) return sqlite3_errmsg(db);
  const int64_t bad = wrong.Int(0);
  wrong.Reset();
  if (bad != 0) return std::to_string(bad) + " registro(s) de largo distinto al declarado";
  return {};
}

}  // namespace

int CheckRecordFile(const std::string& path, std::string* detail) {
  runtime::Env* const env = runtime::Env::Default();
  if (env->KindOf(path) != runtime::PathKind::kFile) {
    *detail = "No existe el archivo " + path;
    return kFileNotFound;
  }
  sqlite3* db = nullptr;
  std::string fault;
  if (SqliteCode{sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                 nullptr)} != SqliteCode::kOk) {
    fault = db != nullptr ? sqlite3_errmsg(db) : "no se pudo abrir";
  } else {
    // A writer's commit is waited for as long as a write waits (keyed_file_open.h).
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A copy torn by a kill or a full disk can still pass SQLite's own checks: its pages
    // beyond the header's count are never read. Every open refuses such a file, and so
    // does this check, before the longer ones.
    std::string cut_short;
    const SqliteCode rc = CheckWholePages(db, env, path, &cut_short);
    if (rc == SqliteCode::kOk && !cut_short.empty()) {
      sqlite3_close(db);
      *detail = cut_short;
      return kFileSystemError;
    }
    sqlite3_exec(db, kCacheSize, nullptr, nullptr, nullptr);
    fault = rc == SqliteCode::kOk ? FirstFault(db) : sqlite3_errmsg(db);
  }
  sqlite3_close(db);
  if (fault.empty()) return kNoError;
  *detail = "El archivo " + path + " no pasó la comprobación (" + fault + ")";
  return kFileSystemError;
}

}  // namespace files
