/*
 * Implements Env and its file types over POSIX calls. Every open adds O_CLOEXEC, and each
 * descriptor is then owned by one of three types: a PosixFile for positioned reads, writes and
 * byte locks, a PosixSequentialFile for reading through, or a PosixAppendFile for appending. Opens
 * of one record file coordinate through open-file-description locks on two single bytes far past
 * the data: one is the whole-file lock, and Share takes the other shared or exclusive.
 * Env::Platform returns one static PosixEnv. CodeForSystemError turns errno values into the
 * runtime's codes, and checks the folder to tell a missing file from a missing folder.
 */
#include "platform/runtime/env.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/runtime/path_text.h"
#include "platform/runtime/system_file.h"

namespace runtime {
namespace {

// 2^40 (1099511627776), far past any record offset; the Windows Env locks the same two bytes, so
// stations of both kinds exclude each other.
constexpr off_t kWholeFileLockByte = off_t{1} << 40;
constexpr off_t kWritersByte = kWholeFileLockByte + 1;

// True only when the folder part of path exists and is a directory; CodeForSystemError uses it to
// split ENOENT into its two codes.
bool FolderExists(std::string_view path) {
  struct stat st;
  return stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Device and inode: two names of one file, such as sub/../A.VQF and A.VQF, give equal pairs, while
// two different files give different pairs.
FileIdentity IdentityOfStat(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// A lock refused because another holder has the byte, as against a lock that failed.
bool HeldByAnother(int error) { return error == EAGAIN || error == EACCES; }

// Makes a name just given in the folder of `path` durable.
void SyncFolderOf(const std::string& path) {
  // The rename is already done when this runs, so a folder that cannot be opened or synced reports
  // nothing to the caller.
  const int folder_fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    fsync(folder_fd);
    close(folder_fd);
  }
}

class PosixFile final : public SystemFile {
 public:
  // Takes over fd; the destructor closes it unless Close has already set fd_ to -1.
  PosixFile(int fd, std::string path) : SystemFile(std::move(path)), fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }

  // pread leaves the descriptor's offset alone, so positioned reads from different callers do not
  // disturb each other. A count short of length gives kFileSystemError with no errno: asking for 5
  // bytes at offset 3 of a 5-byte file returns 2.
  int ReadAt(void* data, size_t length, int64_t offset) override {
    const ssize_t n = pread(fd_, data, length, offset);
    if (n == static_cast<ssize_t>(length)) return kNoError;
    return n < 0 ? Fail(errno) : kFileSystemError;
  }

  // A short write is not retried and returns kFileSystemError; only a failed call reaches Fail
  // with errno.
  int WriteAt(const void* data, size_t length, int64_t offset) override {
    const ssize_t n = pwrite(fd_, data, length, offset);
    if (n == static_cast<ssize_t>(length)) return kNoError;
    return n < 0 ? Fail(errno) : kFileSystemError;
  }

  int Size(int64_t* size) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return Fail(errno);
    *size = st.st_size;
    return kNoError;
  }

  int TruncateToEmpty() override { return ftruncate(fd_, 0) == 0 ? kNoError : Fail(errno); }

  int Sync() override { return fsync(fd_) == 0 ? kNoError : Fail(errno); }

  // Always succeeds and holds nothing.
  int PinName() override { return kNoError; }

  int Identity(FileIdentity* identity) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return Fail(errno);
    *identity = IdentityOfStat(st);
    return kNoError;
  }

  // F_OFD_GETLK reports only locks held through other open descriptions, so this open's own shared
  // lock on the writers' byte does not count. l_type stays F_UNLCK when an exclusive lock could be
  // taken, and a failed call answers false.
  bool SoleShareFree() override {
    struct flock lock = ByteLock(kWritersByte, F_WRLCK);
    return fcntl(fd_, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
  }

  // EAGAIN or EACCES mean another open holds the byte and give kFileLocked; any other errno goes
  // to FailLock.
  int TryLockWholeFile() override {
    if (TryLock(kWholeFileLockByte, F_WRLCK)) return kNoError;
    return HeldByAnother(errno) ? kFileLocked : FailLock(errno);
  }

  // The result is ignored; fcntl accepts unlocking a byte that is not held.
  void UnlockWholeFile() override { TryLock(kWholeFileLockByte, F_UNLCK); }

  // fd_ becomes -1 whether or not close succeeds, so the destructor never closes the same number a
  // second time.
  int Close() override {
    const int rc = close(fd_);
    fd_ = -1;
    return rc == 0 ? kNoError : Fail(errno);
  }

 private:
  // Zero-initialising the struct leaves l_pid at 0, which open-file-description locks require; the
  // lock covers exactly one byte at the absolute offset byte.
  static struct flock ByteLock(off_t byte, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return lock;
  }

  // F_OFD_SETLK never waits, and its locks belong to the open description rather than the process,
  // so two opens in one process exclude each other as two processes would. F_UNLCK as type
  // releases the byte.
  bool TryLock(off_t byte, short type) {
    struct flock lock = ByteLock(byte, type);
    return fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }

  // A shared lock coexists with other shared holders. An exclusive one is refused while any other
  // open holds the byte, and that refusal becomes kAccessDenied.
  int Share(bool exclusive) override {
    if (TryLock(kWritersByte, exclusive ? F_WRLCK : F_RDLCK)) return kNoError;
    return HeldByAnother(errno) ? kAccessDenied : FailLock(errno);
  }

  int fd_;
};

class PosixSequentialFile final : public SequentialFile {
 public:
  explicit PosixSequentialFile(int fd) : fd_(fd) {}
  ~PosixSequentialFile() override { close(fd_); }

  // Retries only when a signal interrupts the read; done may be less than capacity, and 0 means
  // the end of the file.
  int Read(char* data, size_t capacity, size_t* done) override {
    ssize_t n;
    do {
      n = read(fd_, data, capacity);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return kFileSystemError;
    *done = static_cast<size_t>(n);
    return kNoError;
  }

 private:
  const int fd_;
};

class PosixAppendFile final : public AppendFile {
 public:
  explicit PosixAppendFile(int fd) : fd_(fd) {}
  ~PosixAppendFile() override { close(fd_); }

  // write may take fewer bytes than offered, so the rest is written again; a return of 0 is
  // treated as failure so the loop cannot spin. O_APPEND puts each write at the current end, which
  // keeps two appenders' lines whole.
  int Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return kFileSystemError;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return kNoError;
  }

 private:
  const int fd_;
};

class PosixEnv final : public Env {
 public:
  int OpenFile(const std::string& path, bool create, std::unique_ptr<File>* file,
               int* system_error) override {
    // Follows symbolic links; without create, a missing file fails rather than being made.
    return Open(path, O_RDWR | (create ? O_CREAT : 0), file, system_error);
  }

  int OpenLockFile(const std::string& path, std::unique_ptr<File>* file,
                   int* system_error) override {
    // O_NOFOLLOW makes open fail with ELOOP when the last component is a symbolic link, which
    // IsLinkRefusal recognises.
    return Open(path, O_RDWR | O_CREAT | O_NOFOLLOW, file, system_error);
  }

  int OpenPrivateLockFile(const std::string& path, std::unique_ptr<File>* file) override {
    // Mode 0600 applies only when the file is created, and the process umask can still narrow it;
    // no system error is handed back.
    return Open(path, O_RDWR | O_CREAT | O_NOFOLLOW, file, nullptr, 0600);
  }

  int OpenForReading(const std::string& path, std::unique_ptr<SequentialFile>* file) override {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return CodeForSystemError(errno, path);
    *file = std::make_unique<PosixSequentialFile>(fd);
    return kNoError;
  }

  int OpenForAppending(const std::string& path, std::unique_ptr<AppendFile>* file,
                       int* system_error) override {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return FailCall(errno, path, system_error);
    *file = std::make_unique<PosixAppendFile>(fd);
    return kNoError;
  }

  // stat follows links, so a link to a file reports kFile; anything that is neither a regular file
  // nor a directory is kOther.
  PathKind KindOf(const std::string& path) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return PathKind::kMissing;
    if (S_ISREG(st.st_mode)) return PathKind::kFile;
    return S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kOther;
  }

  int LastWriteOf(const std::string& path, int64_t* time) override {
    struct stat st;
    // Seconds and nanoseconds of the last modification join into nanoseconds since the epoch: 2 s
    // and 5 ns give 2000000005.
    if (stat(path.c_str(), &st) != 0) return CodeForSystemError(errno, path);
    *time = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    return kNoError;
  }

  int SizeOfFile(const std::string& path, int64_t* size) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return CodeForSystemError(errno, path);
    *size = st.st_size;
    return kNoError;
  }

  // A directory is refused as EISDIR, which maps to kAccessDenied; access then checks read and
  // write permission for the real user.
  int CheckReadWrite(const std::string& path) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return CodeForSystemError(errno, path);
    if (S_ISDIR(st.st_mode)) return CodeForSystemError(EISDIR, path);
    if (access(path.c_str(), R_OK | W_OK) != 0) return CodeForSystemError(errno, path);
    return kNoError;
  }

  int IdentityOf(const std::string& path, FileIdentity* identity) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return CodeForSystemError(errno, path);
    *identity = IdentityOfStat(st);
    return kNoError;
  }

  bool FolderRefusesNewFile(const std::string& file, const std::string& folder) override {
    // True only when the file does not exist and the folder denies writing.
    return access(file.c_str(), F_OK) != 0 && access(folder.c_str(), W_OK) != 0;
  }

  int MoveOver(const std::string& temporary, const std::string& path) override {
    // rename replaces an existing target in one step; the folder is then synced so the new name is
    // durable.
    if (rename(temporary.c_str(), path.c_str()) != 0) return CodeForSystemError(errno, path);
    SyncFolderOf(path);
    return kNoError;
  }

  int RemoveFile(const std::string& path, int* system_error) override {
    // A file already gone counts as removed, so removing twice returns kNoError both times.
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return kNoError;
    return FailCall(errno, path, system_error);
  }

  int MakeFolder(const std::string& path) override {
    struct stat st;
    // EEXIST is success only when a directory is already there. A regular file in the way keeps
    // errno at EEXIST, which maps to kFileSystemError.
    if (mkdir(path.c_str(), 0777) == 0 ||
        (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
      return kNoError;
    }
    return CodeForSystemError(errno, path);
  }

  int RenameFolder(const std::string& from, const std::string& to) override {
    // Errors are mapped against to. A missing from gives ENOENT, and since to's folder exists,
    // that becomes kFileNotFound. Both parent folders are synced afterwards, as both changed.
    if (rename(from.c_str(), to.c_str()) != 0) return CodeForSystemError(errno, to);
    SyncFolderOf(to);
    SyncFolderOf(from);
    return kNoError;
  }

  void RemoveTree(const std::string& path) override {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }

  int ListFolder(const std::string& path, std::vector<std::string>* names) override {
    // Emptied first, so a folder that cannot be opened leaves the list empty; names come in
    // readdir's order, without . and ..
    names->clear();
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return CodeForSystemError(errno, path);
    while (const struct dirent* entry = readdir(folder)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names->emplace_back(name);
    }
    closedir(folder);
    return kNoError;
  }

  int FreeSpace(const std::string& path, uint64_t* bytes) override {
    struct statvfs disk;
    // f_bavail counts blocks free to unprivileged users, in units of f_frsize.
    if (statvfs(path.c_str(), &disk) != 0) return CodeForSystemError(errno, path);
    *bytes = uint64_t{disk.f_bavail} * disk.f_frsize;
    return kNoError;
  }

  std::string CurrentFolder() override {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return error ? std::string() : here.string();
  }

  std::string ResolveLinks(const std::string& path) override {
    std::error_code error;
    // weakly_canonical resolves links in the existing leading part and normalises the rest
    // lexically; an empty string stands for failure.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? std::string() : resolved.string();
  }

  // No short forms here: every path is its own short and long form.
  std::string ShortForm(const std::string& path) override { return path; }
  std::string LongForm(const std::string& path) override { return path; }

 private:
  static int Open(const std::string& path, int flags, std::unique_ptr<File>* file,
                  int* system_error, mode_t mode = 0666) {
    // O_CLOEXEC keeps the descriptor out of child processes; mode matters only when O_CREAT makes
    // the file.
    const int fd = open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) return FailCall(errno, path, system_error);
    *file = std::make_unique<PosixFile>(fd, path);
    return kNoError;
  }
};

}  // namespace

Env* Env::Platform() {
  static PosixEnv env;
  return &env;
}

int CodeForSystemError(int error, std::string_view path) {
  switch (error) {
    // No existe/NOHAY.VQF with No existe missing gives kPathNotFound; NOHAY.VQF in an existing
    // folder gives kFileNotFound.
    case ENOENT: return FolderExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    default: return kFileSystemError;
  }
}

std::string SystemErrorText(int error) { return std::strerror(error); }

bool IsLinkRefusal(int error) { return error == ELOOP; }

}  // namespace runtime
