/*
 * Implements Env and its file types over Win32, converting each UTF-8 path to wide text before
 * calling the system. Record files are opened sharing read, write and delete with everyone. Opens
 * coordinate instead through LockFileEx on the same two far bytes as the POSIX Env: one is the
 * whole-file lock, and Share takes the other shared or exclusive. A WindowsFile may hold a second
 * handle from PinName beside its main one, while sequential and append files each own one handle.
 * Env::Platform returns one static WindowsEnv, and CodeForSystemError maps Win32 error codes to
 * the runtime's codes without looking at the path.
 */
#include "platform/runtime/env.h"

#include <windows.h>

#include <filesystem>

#include "platform/runtime/path_text.h"
#include "platform/runtime/system_file.h"
#include "platform/runtime/wide_text_windows.h"

namespace runtime {
namespace {

// The same bytes as on POSIX (env_posix.cpp), so that stations of both kinds that share a
// folder exclude each other.
constexpr uint64_t kWholeFileLockByte = uint64_t{1} << 40;
// The byte after it, 2^40 + 1, which Share and SoleShareFree lock.
constexpr uint64_t kWritersByte = kWholeFileLockByte + 1;

// Splits a 64-bit offset into the OVERLAPPED halves that positioned reads, writes and locks take
// on a synchronous handle: 2^40 + 1 gives Offset 1 and OffsetHigh 256.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// The thread's last Win32 error, as the int that Fail and CodeForSystemError take; it must be read
// before any other call can change it.
int LastError() { return static_cast<int>(GetLastError()); }

// Which file an open handle is; the system's error number, 0 on success. st_ino is 0 for
// every file here: the volume's serial number and the file's index are what tell two names
// of one file apart from two files.
int IdentityOfHandle(HANDLE handle, FileIdentity* identity) {
  // The 64-bit index is nFileIndexHigh shifted up 32 bits and joined to nFileIndexLow.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return LastError();
  *identity = {info.dwVolumeSerialNumber,
               (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return 0;
}

// A lock refused because another holder has the byte, as against a lock that failed.
bool HeldByAnother(DWORD error) {
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
}

class WindowsFile final : public SystemFile {
 public:
  // Takes over handle; the destructor closes it and any pinned handle unless Close has already
  // marked them invalid.
  WindowsFile(HANDLE handle, std::string path) : SystemFile(std::move(path)), handle_(handle) {}
  ~WindowsFile() override {
    if (pin_ != INVALID_HANDLE_VALUE) CloseHandle(pin_);
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  // Reading at or past the end fails with ERROR_HANDLE_EOF, and a read that ends early returns
  // fewer bytes than asked. Both give kFileSystemError, as a short read does on POSIX; only other
  // failures reach Fail.
  int ReadAt(void* data, size_t length, int64_t offset) override {
    OVERLAPPED at = At(static_cast<uint64_t>(offset));
    DWORD done = 0;
    if (!ReadFile(handle_, data, static_cast<DWORD>(length), &done, &at)) {
      const int error = LastError();
      return error == ERROR_HANDLE_EOF ? kFileSystemError : Fail(error);
    }
    return done == length ? kNoError : kFileSystemError;
  }

  // A short count gives kFileSystemError; only a failed call reaches Fail.
  int WriteAt(const void* data, size_t length, int64_t offset) override {
    OVERLAPPED at = At(static_cast<uint64_t>(offset));
    DWORD done = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(length), &done, &at)) return Fail(LastError());
    return done == length ? kNoError : kFileSystemError;
  }

  int Size(int64_t* size) override {
    LARGE_INTEGER bytes{};
    if (!GetFileSizeEx(handle_, &bytes)) return Fail(LastError());
    *size = bytes.QuadPart;
    return kNoError;
  }

  int Identity(FileIdentity* identity) override {
    if (const int error = IdentityOfHandle(handle_, identity); error != 0) return Fail(error);
    return kNoError;
  }

  // Opened once, so later calls return at once. The second handle's share mode leaves out
  // FILE_SHARE_DELETE, so while it is open, other attempts to delete or rename the file fail with
  // a sharing violation.
  int PinName() override {
    if (pin_ != INVALID_HANDLE_VALUE) return kNoError;
    pin_ = ReOpenFile(handle_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
    return pin_ != INVALID_HANDLE_VALUE ? kNoError : Fail(LastError());
  }

  int TruncateToEmpty() override {
    // The zero-initialised EndOfFile of 0 cuts the file to nothing.
    FILE_END_OF_FILE_INFO end{};
    if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end))
      return Fail(LastError());
    return kNoError;
  }

  int Sync() override { return FlushFileBuffers(handle_) ? kNoError : Fail(LastError()); }

  bool SoleShareFree() override {
    // Windows has no test for a lock: taking the writers' byte alone, and giving it back at
    // once, tells the same without keeping anything.
    if (!TryLock(kWritersByte, true)) return false;
    Unlock(kWritersByte);
    return true;
  }

  int TryLockWholeFile() override {
    // GetLastError is read straight after the failed lock so no other call replaces it; a byte
    // held by another handle gives kFileLocked.
    if (TryLock(kWholeFileLockByte, true)) return kNoError;
    const DWORD error = GetLastError();
    return HeldByAnother(error) ? kFileLocked : FailLock(static_cast<int>(error));
  }

  void UnlockWholeFile() override { Unlock(kWholeFileLockByte); }

  int Close() override {
    // The main handle's error is taken right after CloseHandle. Both handles are marked invalid so
    // the destructor does not close them again.
    if (pin_ != INVALID_HANDLE_VALUE) CloseHandle(pin_);
    pin_ = INVALID_HANDLE_VALUE;
    const bool closed = CloseHandle(handle_) != 0;
    const int error = LastError();
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? kNoError : Fail(error);
  }

 private:
  // LOCKFILE_FAIL_IMMEDIATELY keeps the call from waiting. Windows locks belong to the handle and
  // bar other handles' I/O on the locked range, which is why the bytes lie past the data. Two
  // handles of one file in one process therefore exclude each other.
  bool TryLock(uint64_t byte, bool exclusive) {
    OVERLAPPED at = At(byte);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(handle_, flags, 0, 1, 0, &at) != 0;
  }

  // The result is ignored.
  void Unlock(uint64_t byte) {
    OVERLAPPED at = At(byte);
    UnlockFileEx(handle_, 0, 1, 0, &at);
  }

  int Share(bool exclusive) override {
    // A shared lock admits other shared holders. An exclusive one is refused while any other
    // handle holds the byte, and the refusal becomes kAccessDenied.
    if (TryLock(kWritersByte, exclusive)) return kNoError;
    const DWORD error = GetLastError();
    return HeldByAnother(error) ? kAccessDenied : FailLock(static_cast<int>(error));
  }

  HANDLE handle_;
  HANDLE pin_ = INVALID_HANDLE_VALUE;  // PinName's handle, when it was asked for
};

class WindowsSequentialFile final : public SequentialFile {
 public:
  explicit WindowsSequentialFile(HANDLE handle) : handle_(handle) {}
  ~WindowsSequentialFile() override { CloseHandle(handle_); }

  // A synchronous read at the end returns success with got 0. ERROR_HANDLE_EOF is treated the
  // same, so done 0 means the end.
  int Read(char* data, size_t capacity, size_t* done) override {
    DWORD got = 0;
    if (!ReadFile(handle_, data, static_cast<DWORD>(capacity), &got, nullptr)) {
      if (GetLastError() != ERROR_HANDLE_EOF) return kFileSystemError;
    }
    *done = got;
    return kNoError;
  }

 private:
  const HANDLE handle_;
};

class WindowsAppendFile final : public AppendFile {
 public:
  explicit WindowsAppendFile(HANDLE handle) : handle_(handle) {}
  ~WindowsAppendFile() override { CloseHandle(handle_); }

  // One WriteFile call; the handle's append-only access puts the bytes at the current end. A short
  // count is not retried and gives kFileSystemError.
  int Append(std::string_view bytes) override {
    DWORD done = 0;
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr))
      return kFileSystemError;
    return done == bytes.size() ? kNoError : kFileSystemError;
  }

 private:
  const HANDLE handle_;
};

// One of GetShortPathNameW and GetLongPathNameW, which share their form: asked with no
// room they tell the room they need, and 0 means the path has no such form (missing).
using PathFormCall = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

// The first call returns the room needed, including the terminator; the second returns the length
// written, without it. Success therefore needs 0 < written < needed: needed 12 and written 11
// resize the text to 11. Any failure gives path back unchanged.
std::string PathForm(PathFormCall call, const std::string& path) {
  const std::wstring wide = Utf8ToWide(path);
  const DWORD needed = call(wide.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::wstring form(needed, L'\0');
  const DWORD written = call(wide.c_str(), form.data(), needed);
  if (written == 0 || written >= needed) return path;
  form.resize(written);
  return WideToUtf8(form);
}

// Converts through u8string because path::string() on Windows uses the ANSI code page, while the
// paths passed to and from Env are UTF-8.
std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// A FILETIME's two halves as one number.
int64_t Ticks(const FILETIME& time) {
  // The result counts 100-nanosecond intervals since 1601, the FILETIME unit, not the nanoseconds
  // since 1970 that the POSIX Env reports.
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

class WindowsEnv final : public Env {
 public:
  int OpenFile(const std::string& path, bool create, std::unique_ptr<File>* file,
               int* system_error) override {
    // Follows reparse points; without create, a missing file fails.
    return Open(path, create, true, file, system_error);
  }

  int OpenLockFile(const std::string& path, std::unique_ptr<File>* file,
                   int* system_error) override {
    // Creates the file when missing and refuses a reparse point, which Open reports as
    // ERROR_CANT_RESOLVE_FILENAME.
    return Open(path, true, false, file, system_error);
  }

  // A file made in the user's own folders is the user's already.
  int OpenPrivateLockFile(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, true, false, file, nullptr);
  }

  int OpenForReading(const std::string& path, std::unique_ptr<SequentialFile>* file) override {
    // Shared as the C library's fopen shares a file: a writer that denies others still
    // keeps this open out.
    const HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return CodeForSystemError(LastError(), path);
    *file = std::make_unique<WindowsSequentialFile>(handle);
    return kNoError;
  }

  int OpenForAppending(const std::string& path, std::unique_ptr<AppendFile>* file,
                       int* system_error) override {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file as
    // it is then, as O_APPEND does. Shared as the C library's fopen shares a file.
    const HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FailCall(LastError(), path, system_error);
    *file = std::make_unique<WindowsAppendFile>(handle);
    return kNoError;
  }

  PathKind KindOf(const std::string& path) override {
    // Any failure to read attributes, not only absence, reads as kMissing; a device is kOther.
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kFolder;
    return (attributes & FILE_ATTRIBUTE_DEVICE) ? PathKind::kOther : PathKind::kFile;
  }

  int LastWriteOf(const std::string& path, int64_t* time) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data)) {
      return CodeForSystemError(LastError(), path);
    }
    *time = Ticks(data.ftLastWriteTime);
    return kNoError;
  }

  int SizeOfFile(const std::string& path, int64_t* size) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The two 32-bit halves of the size join: high 1 and low 0 give 4294967296.
    if (!GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data)) {
      return CodeForSystemError(LastError(), path);
    }
    *size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return kNoError;
  }

  int CheckReadWrite(const std::string& path) override {
    // Decides from attributes alone: a folder or a read-only file is kAccessDenied, and the file's
    // permissions are not consulted.
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return CodeForSystemError(LastError(), path);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_READONLY))
      return kAccessDenied;
    return kNoError;
  }

  int IdentityOf(const std::string& path, FileIdentity* identity) override {
    // Access 0 asks only for attributes, and full sharing lets this open succeed while others hold
    // the file; the handle is closed before the result returns.
    const HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return CodeForSystemError(LastError(), path);
    const int error = IdentityOfHandle(handle, identity);
    CloseHandle(handle);
    return error == 0 ? kNoError : CodeForSystemError(error, path);
  }

  bool FolderRefusesNewFile(const std::string& file, const std::string&) override {
    // A create that was denied while the file is not there was denied by its folder.
    return GetFileAttributesW(Utf8ToWide(file).c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetLastError() == ERROR_FILE_NOT_FOUND;
  }

  int MoveOver(const std::string& temporary, const std::string& path) override {
    // rename refuses an existing target here; MoveFileExW replaces it, and with
    // WRITE_THROUGH returns only once the move is on the disk.
    if (!MoveFileExW(Utf8ToWide(temporary).c_str(), Utf8ToWide(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return CodeForSystemError(LastError(), path);
    }
    return kNoError;
  }

  int RemoveFile(const std::string& path, int* system_error) override {
    // Only ERROR_FILE_NOT_FOUND counts as removed; a missing folder gives ERROR_PATH_NOT_FOUND and
    // fails.
    if (DeleteFileW(Utf8ToWide(path).c_str())) return kNoError;
    const int error = LastError();
    if (error == ERROR_FILE_NOT_FOUND) return kNoError;
    return FailCall(error, path, system_error);
  }

  int MakeFolder(const std::string& path) override {
    const std::wstring wide = Utf8ToWide(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return kNoError;
    // The error is saved before GetFileAttributesW can replace it. An existing folder is success,
    // while a file in the way keeps ERROR_ALREADY_EXISTS, which maps to kFileSystemError.
    const int error = LastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return kNoError;
    }
    return CodeForSystemError(error, path);
  }

  int RenameFolder(const std::string& from, const std::string& to) override {
    // Without MOVEFILE_REPLACE_EXISTING, which a folder does not take.
    if (!MoveFileExW(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
      // Mapped against to: a missing from gives ERROR_FILE_NOT_FOUND and so kFileNotFound.
      return CodeForSystemError(LastError(), to);
    }
    return kNoError;
  }

  void RemoveTree(const std::string& path) override {
    std::error_code error;
    // Errors, including a missing path, are dropped.
    std::filesystem::remove_all(PathOf(path), error);
  }

  int ListFolder(const std::string& path, std::vector<std::string>* names) override {
    // Emptied first, so a failed search leaves the list empty. The * pattern matches every entry,
    // and the loop stops when FindNextFileW fails after the last one.
    names->clear();
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(Utf8ToWide(JoinPath(path, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return CodeForSystemError(LastError(), path);
    do {
      const std::wstring_view name = found.cFileName;
      if (name != L"." && name != L"..") names->push_back(WideToUtf8(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return kNoError;
  }

  int FreeSpace(const std::string& path, uint64_t* bytes) override {
    ULARGE_INTEGER available{};
    // available is the space free to this caller, which quotas can make less than the disk's free
    // space.
    if (!GetDiskFreeSpaceExW(Utf8ToWide(path).c_str(), &available, nullptr, nullptr)) {
      return CodeForSystemError(LastError(), path);
    }
    *bytes = available.QuadPart;
    return kNoError;
  }

  std::string CurrentFolder() override {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    // An empty string stands for failure.
    return error ? std::string() : Utf8Of(here);
  }

  std::string ResolveLinks(const std::string& path) override {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(PathOf(path), error);
    return error ? std::string() : Utf8Of(resolved);
  }

  std::string ShortForm(const std::string& path) override {
    return PathForm(GetShortPathNameW, path);
  }
  std::string LongForm(const std::string& path) override {
    return PathForm(GetLongPathNameW, path);
  }

 private:
  static int Open(const std::string& path, bool create, bool follow_links,
                  std::unique_ptr<File>* file, int* system_error) {
    // Others may read, write, rename and delete it while it is open, as POSIX allows: the
    // record files are shared (deny none), and the locks above say who may do what. Without
    // following links the reparse point itself is opened, and refused below.
    const HANDLE handle = CreateFileW(
        Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        create ? OPEN_ALWAYS : OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    // 0 means the handle is open; a failed open keeps its Win32 code.
    int error = handle == INVALID_HANDLE_VALUE ? LastError() : 0;
    // When links are not followed, a handle whose tag shows a reparse point is closed and refused,
    // as is one whose attributes cannot be read.
    if (error == 0 && !follow_links) {
      FILE_ATTRIBUTE_TAG_INFO tag{};
      if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
          (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(handle);
        error = ERROR_CANT_RESOLVE_FILENAME;
      }
    }
    if (error != 0) return FailCall(error, path, system_error);
    *file = std::make_unique<WindowsFile>(handle, path);
    return kNoError;
  }
};

}  // namespace

Env* Env::Platform() {
  // Built on the first call and shared by every later one.
  static WindowsEnv env;
  return &env;
}

// The path is not used, since Win32 already tells ERROR_FILE_NOT_FOUND from ERROR_PATH_NOT_FOUND.
int CodeForSystemError(int error, std::string_view) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return kAccessDenied;
    default: return kFileSystemError;
  }
}

// Passes the code on to the overload that takes a DWORD.
std::string SystemErrorText(int error) { return SystemErrorText(static_cast<DWORD>(error)); }

bool IsLinkRefusal(int error) { return error == ERROR_CANT_RESOLVE_FILENAME; }

}  // namespace runtime
