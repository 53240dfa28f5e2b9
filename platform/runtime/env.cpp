/*
 * Holds the process-wide Env choice and the helpers every platform shares. Default reads the
 * pointer Install stores, falling back to Platform() when none is set; the helpers reach the
 * system only through the Env they are given.
 */
#include "platform/runtime/env.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/runtime/path_text.h"

namespace runtime {
namespace {

// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the Env
// as built before Install.
std::atomic<Env*> installed{nullptr};

}  // namespace

Env* Env::Default() {
  Env* const env = installed.load(std::memory_order_acquire);
  return env != nullptr ? env : Platform();
}

void Env::Install(Env* env) { installed.store(env, std::memory_order_release); }

// steady_clock never goes back, but its epoch means nothing: only differences of two readings
// count.
int64_t Env::NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Env::SleepForMicroseconds(int64_t micros) {
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

int ReadFileBytes(Env* env, const std::string& path, std::string* bytes) {
  std::unique_ptr<SequentialFile> file;
  if (const int rc = env->OpenForReading(path, &file); rc != kNoError) return rc;
  // Cleared only after a successful open, so a failed open leaves *bytes as it was; a read error
  // can leave part of the file in it.
  bytes->clear();
  char buffer[16384];
  for (;;) {
    size_t done = 0;
    if (const int rc = file->Read(buffer, sizeof buffer, &done); rc != kNoError) return rc;
    if (done == 0) return kNoError;
    bytes->append(buffer, done);
  }
}

int WriteFileBytes(Env* env, const std::string& path, std::string_view bytes, int* system_error) {
  std::unique_ptr<File> file;
  int rc = env->OpenFile(path, true, &file, system_error);
  if (rc != kNoError) return rc;
  rc = file->TruncateToEmpty();
  if (rc == kNoError && !bytes.empty()) rc = file->WriteAt(bytes.data(), bytes.size(), 0);
  // Close always runs; its code counts only when the earlier steps went well, so the first failure
  // is returned.
  if (const int closed = file->Close(); rc == kNoError) rc = closed;
  if (rc != kNoError && system_error != nullptr) *system_error = file->SystemError();
  return rc;
}

bool CanReadFile(Env* env, const std::string& path) {
  std::unique_ptr<SequentialFile> file;
  return env->KindOf(path) == PathKind::kFile && env->OpenForReading(path, &file) == kNoError;
}

// Parents first: for a/b/c it makes a, then a/b, then a/b/c; recursion stops at an empty parent or
// one no shorter than the path, as at a root.
int MakeFolders(Env* env, const std::string& path) {
  if (path.empty() || env->KindOf(path) == PathKind::kFolder) return kNoError;
  const std::u8string parent = PathOf(path).parent_path().u8string();
  if (!parent.empty() && parent.size() < path.size()) {
    if (const int rc = MakeFolders(env, std::string(parent.begin(), parent.end())); rc != kNoError)
      return rc;
  }
  return env->MakeFolder(path);
}

int RetryWhile(Env* env, int busy, int64_t micros, int64_t pause_micros,
               const std::function<int()>& attempt) {
  // The deadline is fixed before the first call, so attempt runs at least once even with micros 0,
  // and the answer may still be busy.
  const int64_t deadline = env->NowMicros() + micros;
  int rc;
  while ((rc = attempt()) == busy && env->NowMicros() < deadline)
    env->SleepForMicroseconds(pause_micros);
  return rc;
}

}  // namespace runtime
