#include "platform/files/file_hold.h"

#include <sqlite3.h>

#include "platform/files/errors.h"
#include "platform/files/lock_file.h"

namespace files {
namespace {

// Beside every keyed file, SQLite's rollback journal while a write transaction is open (or
// after its writer died in one).
std::string JournalOf(const std::string& path) { return path + "-journal"; }

bool Exists(const std::string& path) {
  return runtime::Env::Default()->KindOf(path) != runtime::PathKind::kMissing;
}

}  // namespace

bool IsOpenByAnotherStation(const std::string& path) {
  // Every opener creates the lock file first: without one, nobody has the file open.
  std::unique_ptr<runtime::File> lock_file;
  if (runtime::Env::Default()->OpenFile(LockFilePath(path), false, &lock_file, nullptr) != kNoError)
    return false;
  return !lock_file->SoleShareFree();
}

FileHold::FileHold(runtime::Env* env) : env_(env) {}
FileHold::~FileHold() = default;
FileHold::FileHold(FileHold&& other) noexcept = default;
FileHold& FileHold::operator=(FileHold&& other) noexcept = default;

int FileHold::Take(const std::string& path) {
  Release();
  std::unique_ptr<runtime::File> lock_file;
  if (const int rc = OpenLockFile(env_, path, &lock_file, nullptr); rc != kNoError) return rc;
  if (const int rc = lock_file->TakeSoleShare(); rc != kNoError) return rc;
  lock_file_ = std::move(lock_file);
  return kNoError;
}

void FileHold::Release() { lock_file_.reset(); }

int SettleLeftoverJournal(const std::string& path, std::string* detail) {
  const std::string journal = JournalOf(path);
  if (!Exists(journal)) return kNoError;
  if (Exists(path)) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Any read takes the shared lock, and with it SQLite plays a live journal back.
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
      *detail = "El archivo " + path + " tiene un diario de escrituras sin terminar (" + journal +
                ") que no pudo aplicarse: " + message;
      return kFileSystemError;
    }
  }
  // What is left was no live journal of this file (or there is no file to play it into).
  int error = 0;
  if (runtime::Env::Default()->RemoveFile(journal, &error) != kNoError) {
    *detail = "No se pudo eliminar el diario de escrituras " + journal + ": " +
              runtime::SystemErrorText(error);
    return kFileSystemError;
  }
  return kNoError;
}

}  // namespace files
