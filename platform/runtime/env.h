// The machine as the program sees it: every file access that is not SQLite's own (SQLite
// reads and writes the keyed files through its VFS), the folders, the free space, the
// clock and sleeping. Each platform has its Env in its own unit (env_posix.cpp,
// env_windows.cpp), chosen by the build. Code takes an Env where a test may want to give
// it one (the record files, the backup set); the rest asks Env::Default(), which is the
// platform's unless a test has installed another for the whole process (fault_env.h).
// EnvWrapper passes every call to another Env, so that a test overrides only the calls it
// changes.
//
// The locks are byte-range locks on bytes that no data occupies (docs/record-format.md
// gives the bytes; they are the same on both systems, so that stations of either kind
// sharing a folder see each other's locks). On POSIX they are open-file-description locks:
// they belong to the descriptor (not to the process, so that closing another descriptor
// of the file keeps them). On Windows they are LockFileEx locks on the handle. Either way
// they vanish when their holder dies.
//
// Calls return a code: kNoError, or what the system's failure maps to. The record-file
// drivers' codes (platform/files/errors.h) take the same numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

enum FileCode : int {
  kNoError = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kFileLocked = 32,
  kFileSystemError = 90,  // any other failure: a damaged disk, a failed write
};

// Which file a path names, whatever name it goes by: the device and inode on POSIX, the
// volume serial number and file index on Windows.
struct FileIdentity {
  uint64_t volume;
  uint64_t file;
  auto operator<=>(const FileIdentity&) const = default;
};

// What a path names.
enum class PathKind { kMissing, kFile, kFolder, kOther };

// An open file, read and written at given offsets; closed when the object goes.
class File {
 public:
  virtual ~File() = default;

  // All of `length` bytes at `offset`; a short transfer is kFileSystemError.
  virtual int ReadAt(void* data, size_t length, int64_t offset) = 0;
  virtual int WriteAt(const void* data, size_t length, int64_t offset) = 0;
  virtual int Size(int64_t* size) = 0;
  virtual int TruncateToEmpty() = 0;
  // Returns once everything written to the file is on the disk.
  virtual int Sync() = 0;
  // Which file this is (see FileIdentity), whatever name it goes by now, or none.
  virtual int Identity(FileIdentity* identity) = 0;
  // Keeps others from deleting or renaming the file for as long as this object lives, where
  // the system can: on Windows, a second handle that shares neither. POSIX cannot, and does
  // nothing: a holder that needs its name watches it.
  virtual int PinName() = 0;

  // The writers' byte: shared by the openers that let others write, alone for one that
  // denies them (and for a create). 5 when another opener's share excludes this one; 90
  // when the lock itself fails (a file system that keeps no locks).
  virtual int TakeOpenShare(bool deny_writers) = 0;
  virtual int TakeSoleShare() = 0;
  // True when no other opener holds a share of the file whose lock file this is; takes
  // nothing. False also when the question cannot be asked.
  virtual bool SoleShareFree() = 0;

  // The whole-file lock of Lock/Unlock, taken at once or not at all (RetryWhile waits for
  // it); 32 when another holds it, 90 when the lock itself fails.
  virtual int TryLockWholeFile() = 0;
  virtual void UnlockWholeFile() = 0;

  // Closes the file at once, with the system's verdict on it; the object is then spent.
  virtual int Close() = 0;
  // The platform's error number of the last call that failed.
  virtual int SystemError() const = 0;
};

// A file read once from its start.
class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  // Up to `capacity` bytes into `data`; *done is 0 at the end of the file.
  virtual int Read(char* data, size_t capacity, size_t* done) = 0;
};

// A file written at its end only, each write whole at the end even when others append too.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  virtual int Append(std::string_view bytes) = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // The Env installed for the whole process; the platform's until a test installs another.
  static Env* Default();
  // The platform's Env.
  static Env* Platform();
  // Makes `env` every later Default()'s, the platform's again with nullptr. Meant for tests,
  // before the code under test starts; `env` must outlive its use.
  static void Install(Env* env);

  // Opens `path` (UTF-8) for reading and writing; with `create`, a missing file is made.
  // Programs this one starts never inherit the file. On failure *system_error (when given)
  // is the platform's error number.
  virtual int OpenFile(const std::string& path, bool create, std::unique_ptr<File>* file,
                       int* system_error) = 0;
  // Opens a lock file as OpenFile with `create` does, but never through a symbolic link
  // (nor, on Windows, any other reparse point): in a shared folder anyone who may write
  // there could otherwise make the program create or write a file anywhere it may. A link
  // is refused with a system error that IsLinkRefusal tells.
  virtual int OpenLockFile(const std::string& path, std::unique_ptr<File>* file,
                           int* system_error) = 0;
  // As OpenLockFile, but a file it makes is this user's alone: for a mark in a folder that
  // every user shares, which another user could otherwise hold.
  virtual int OpenPrivateLockFile(const std::string& path, std::unique_ptr<File>* file) = 0;
  // Opens a file only to be read through, in binary mode (never inherited).
  virtual int OpenForReading(const std::string& path, std::unique_ptr<SequentialFile>* file) = 0;
  // Opens a file to write at its end, making it when missing (never inherited).
  virtual int OpenForAppending(const std::string& path, std::unique_ptr<AppendFile>* file,
                               int* system_error) = 0;

  // What `path` names; kMissing also when the system cannot tell.
  virtual PathKind KindOf(const std::string& path) = 0;
  // The size in bytes of the file at `path`.
  virtual int SizeOfFile(const std::string& path, int64_t* size) = 0;
  // When the file at `path` was last written, in the system's own units: only to be
  // compared with another such time of the same file.
  virtual int LastWriteOf(const std::string& path, int64_t* time) = 0;
  // kNoError when `path` is an existing file (not a folder) that may be read and written.
  virtual int CheckReadWrite(const std::string& path) = 0;
  // Which file `path` names (see FileIdentity).
  virtual int IdentityOf(const std::string& path, FileIdentity* identity) = 0;
  // Whether a denied create of `file` came from its folder: the file is not there and the
  // folder takes no new files.
  virtual bool FolderRefusesNewFile(const std::string& file, const std::string& folder) = 0;

  // Puts `temporary` in the place of `path`, replacing a file there, durably: after a crash
  // `path` is the old file or the new one.
  virtual int MoveOver(const std::string& temporary, const std::string& path) = 0;
  // Removes a file; kNoError too when there is none. On failure *system_error (when given)
  // is the platform's error number.
  virtual int RemoveFile(const std::string& path, int* system_error) = 0;

  // Makes the folder `path`; kNoError too when it is there already.
  virtual int MakeFolder(const std::string& path) = 0;
  // Gives the folder `from` the name `to`, where nothing may be, durably: after a crash the
  // folder has one name or the other.
  virtual int RenameFolder(const std::string& from, const std::string& to) = 0;
  // Removes a folder with everything in it, when there is one.
  virtual void RemoveTree(const std::string& path) = 0;
  // The names (not paths) of what the folder holds, in no particular order; none when it
  // cannot be read.
  virtual int ListFolder(const std::string& path, std::vector<std::string>* names) = 0;
  // The bytes this process may still write on the disk that holds the folder `path`.
  virtual int FreeSpace(const std::string& path, uint64_t* bytes) = 0;

  // The current folder, absolute; empty when the system cannot tell.
  virtual std::string CurrentFolder() = 0;
  // The absolute form of `path` with "." and ".." resolved and links followed as far as it
  // exists; empty when it cannot be resolved.
  virtual std::string ResolveLinks(const std::string& path) = 0;
  // The short (8.3) and the long form of an existing path; the path itself where the
  // platform has no such forms, or the path has none.
  virtual std::string ShortForm(const std::string& path) = 0;
  virtual std::string LongForm(const std::string& path) = 0;

  // A monotonic clock in microseconds, for deadlines and pauses; the standard library's
  // serves every platform (env.cpp).
  virtual int64_t NowMicros();
  virtual void SleepForMicroseconds(int64_t micros);
};

// An Env that passes every call to `target`: a test derives from it and overrides the calls
// it changes.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  int OpenFile(const std::string& path, bool create, std::unique_ptr<File>* file,
               int* system_error) override {
    return target_->OpenFile(path, create, file, system_error);
  }
  int OpenLockFile(const std::string& path, std::unique_ptr<File>* file,
                   int* system_error) override {
    return target_->OpenLockFile(path, file, system_error);
  }
  int OpenPrivateLockFile(const std::string& path, std::unique_ptr<File>* file) override {
    return target_->OpenPrivateLockFile(path, file);
  }
  int OpenForReading(const std::string& path, std::unique_ptr<SequentialFile>* file) override {
    return target_->OpenForReading(path, file);
  }
  int OpenForAppending(const std::string& path, std::unique_ptr<AppendFile>* file,
                       int* system_error) override {
    return target_->OpenForAppending(path, file, system_error);
  }
  PathKind KindOf(const std::string& path) override { return target_->KindOf(path); }
  int SizeOfFile(const std::string& path, int64_t* size) override {
    return target_->SizeOfFile(path, size);
  }
  int LastWriteOf(const std::string& path, int64_t* time) override {
    return target_->LastWriteOf(path, time);
  }
  int CheckReadWrite(const std::string& path) override { return target_->CheckReadWrite(path); }
  int IdentityOf(const std::string& path, FileIdentity* identity) override {
    return target_->IdentityOf(path, identity);
  }
  bool FolderRefusesNewFile(const std::string& file, const std::string& folder) override {
    return target_->FolderRefusesNewFile(file, folder);
  }
  int MoveOver(const std::string& temporary, const std::string& path) override {
    return target_->MoveOver(temporary, path);
  }
  int RemoveFile(const std::string& path, int* system_error) override {
    return target_->RemoveFile(path, system_error);
  }
  int MakeFolder(const std::string& path) override { return target_->MakeFolder(path); }
  int RenameFolder(const std::string& from, const std::string& to) override {
    return target_->RenameFolder(from, to);
  }
  void RemoveTree(const std::string& path) override { target_->RemoveTree(path); }
  int ListFolder(const std::string& path, std::vector<std::string>* names) override {
    return target_->ListFolder(path, names);
  }
  int FreeSpace(const std::string& path, uint64_t* bytes) override {
    return target_->FreeSpace(path, bytes);
  }
  std::string CurrentFolder() override { return target_->CurrentFolder(); }
  std::string ResolveLinks(const std::string& path) override { return target_->ResolveLinks(path); }
  std::string ShortForm(const std::string& path) override { return target_->ShortForm(path); }
  std::string LongForm(const std::string& path) override { return target_->LongForm(path); }
  int64_t NowMicros() override { return target_->NowMicros(); }
  void SleepForMicroseconds(int64_t micros) override { target_->SleepForMicroseconds(micros); }

 private:
  Env* const target_;
};

// What the program builds on the calls above, the same on every platform (env.cpp).

// The whole file at `path` into *bytes.
int ReadFileBytes(Env* env, const std::string& path, std::string* bytes);
// Makes the file at `path` hold `bytes` and nothing else, making it when missing; on
// failure *system_error (when given) is the platform's error number.
int WriteFileBytes(Env* env, const std::string& path, std::string_view bytes, int* system_error);
// True when `path` is a file (not a folder) that can be opened for reading.
bool CanReadFile(Env* env, const std::string& path);
// Makes the folder `path` and every missing folder above it.
int MakeFolders(Env* env, const std::string& path);
// Calls `attempt` again while it answers `busy` and `micros` have not passed on the Env's
// clock, pausing `pause_micros` between calls; its last answer.
int RetryWhile(Env* env, int busy, int64_t micros, int64_t pause_micros,
               const std::function<int()>& attempt);

// The platform's error numbers (errno; GetLastError on Windows; either is what
// sqlite3_system_errno gives), read the same whichever Env gave them.

// The driver's code for a failed call on `path`: 2 missing file, 3 missing folder,
// 5 denied, 90 anything else.
int CodeForSystemError(int error, std::string_view path);

// The system's text for such an error number.
std::string SystemErrorText(int error);

// True when the system error number is OpenLockFile's refusal of a link.
bool IsLinkRefusal(int error);

}  // namespace runtime
