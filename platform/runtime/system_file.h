// What the platforms' Envs have in common (env_posix.cpp, env_windows.cpp): the code of a
// call that failed, and of their open files the path their errors are told for, the last
// system error, and the share that an open mode takes.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/env.h"

namespace runtime {

// The code for a call on `path` that failed with the system's `error`, which goes to
// *system_error when the caller asks for it.
inline int FailCall(int error, std::string_view path, int* system_error) {
  if (system_error != nullptr) *system_error = error;
  return CodeForSystemError(error, path);
}

class SystemFile : public File {
 public:
  int TakeOpenShare(bool deny_writers) final { return Share(deny_writers); }
  int TakeSoleShare() final { return Share(true); }
  int SystemError() const final { return system_error_; }

 protected:
  explicit SystemFile(std::string path) : path_(std::move(path)) {}

  // The writers' byte, alone when `exclusive`, else shared; 5 when another holder's lock
  // excludes this one.
  virtual int Share(bool exclusive) = 0;

  int Fail(int error) { return FailCall(error, path_, &system_error_); }

  // Whatever the system says, a lock that failed is no refusal by another holder.
  int FailLock(int error) {
    system_error_ = error;
    return kFileSystemError;
  }

 private:
  const std::string path_;
  int system_error_ = 0;
};

}  // namespace runtime
