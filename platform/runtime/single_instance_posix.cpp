#include "platform/runtime/single_instance.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/env.h"

namespace runtime {
namespace {

std::string LockPath(std::string_view name) {
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (runtime_dir != nullptr && runtime_dir[0] == '/') {
    return std::string(runtime_dir) + "/" + UniqueEventName(name) + ".lock";
  }
  // The temporary folder is shared by all users: the user's id keeps their marks apart.
  const char* tmp_dir = std::getenv("TMPDIR");
  const std::string folder = tmp_dir != nullptr && tmp_dir[0] == '/' ? tmp_dir : "/tmp";
  return folder + "/" + UniqueEventName(name) + "-" + std::to_string(getuid()) + ".lock";
}

}  // namespace

bool CreateUniqueEvent(std::string_view name) {
  // The Env's files are never inherited: a script this program starts that is left
  // running must not keep the mark after this process ended.
  std::unique_ptr<File> file;
  if (Env::Default()->OpenPrivateLockFile(LockPath(name), &file) != kNoError) return false;
  // The lock belongs to this open file, not to the process: another open of the same
  // file, even in this process, is refused. The file stays open, and the lock held, until
  // the process ends.
  if (file->TryLockWholeFile() != kNoError) return false;
  static std::mutex mutex;
  static std::vector<std::unique_ptr<File>> held;
  std::lock_guard lock(mutex);
  held.push_back(std::move(file));
  return true;
}

}  // namespace runtime
