/*
 * Names the lock file beside a data file, opens it through the Env, and waits on it by handing
 * each attempt to runtime::RetryWhile, along with the code that means "try again", the whole wait
 * in microseconds and the pause between tries.
 */
#include "platform/files/lock_file.h"

#include <cstdint>

#include "platform/files/errors.h"
#include "platform/files/keyed_file_types.h"

namespace files {
namespace {

// The pauses between the tries of a wait for a share (Open) and for the lock (Lock).
constexpr int64_t kMicrosPerSecond = 1000000;
// 50 ms between attempts to take a share.
constexpr int64_t kSharePauseMicros = 50000;
constexpr int64_t kLockPauseMicros = 20000;

}  // namespace

std::string LockFilePath(const std::string& path) { return path + ".lck"; }

int OpenLockFile(runtime::Env* env, const std::string& path, std::unique_ptr<runtime::File>* file,
                 int* system_error) {
  return env->OpenLockFile(LockFilePath(path), file, system_error);
}

int TakeOpenShareWaiting(runtime::Env* env, runtime::File& lock_file, int mode, int seconds) {
  // The product is computed in int64_t, so 30 seconds gives 30000000 µs without int overflow. Only
  // kReadWriteDenyWrite asks for the share that keeps writers out.
  return runtime::RetryWhile(env, kAccessDenied, seconds * kMicrosPerSecond, kSharePauseMicros,
                             [&] { return lock_file.TakeOpenShare(mode == kReadWriteDenyWrite); });
}

int LockWholeFileWaiting(runtime::Env* env, runtime::File& lock_file, int seconds) {
  // A kFileLocked answer means another station still holds the lock.
  return runtime::RetryWhile(env, kFileLocked, seconds * kMicrosPerSecond, kLockPauseMicros,
                             [&] { return lock_file.TryLockWholeFile(); });
}

}  // namespace files
