/*
 * Lets tests make file calls fail on chosen paths while everything else goes to the platform Env.
 * FaultEnv's open, size and rename methods check the current fault before calling the target Env.
 * A successful open hands back the target's file wrapped in a Fault* class. That wrapper checks
 * the same fault state on every later call, so a Fail or Clear also reaches files that are already
 * open. The fault state is read under the mutex on each check, so a change made from another
 * thread applies from the next call on.
 */
#include "platform/runtime/fault_env.h"

namespace runtime::test {
namespace {

using Fault = FaultEnv::Fault;

// A file of the platform's Env, failing the calls that its FaultEnv says.
class FaultFile final : public File {
 public:
  FaultFile(const FaultEnv& env, std::string path, std::unique_ptr<File> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}

  int ReadAt(void* data, size_t length, int64_t offset) override {
    // A read fault fails before the base file is touched and records the error number that
    // SystemError then reports.
    if (env_.Hits(path_, Fault::kReadError)) return Injected();
    return base_->ReadAt(data, length, offset);
  }

  int WriteAt(const void* data, size_t length, int64_t offset) override {
    if (env_.Hits(path_, Fault::kWriteError)) return Injected();
    // Only one fault is held at a time, so this branch is reached only for kShortWrite. A 7-byte
    // write stores bytes 0 to 2 (7 / 2 = 3) and then fails. If that half write already fails, its
    // own code is returned instead.
    if (env_.Hits(path_, Fault::kShortWrite)) {
      if (const int rc = base_->WriteAt(data, length / 2, offset); rc != kNoError) return rc;
      return kFileSystemError;  // what a short transfer gives
    }
    return base_->WriteAt(data, length, offset);
  }

  int Size(int64_t* size) override { return base_->Size(size); }
  int Identity(FileIdentity* identity) override { return base_->Identity(identity); }
  int PinName() override { return base_->PinName(); }
  // Truncating and syncing count as writes, so kWriteError fails them too.
  int TruncateToEmpty() override {
    if (env_.Hits(path_, Fault::kWriteError)) return Injected();
    return base_->TruncateToEmpty();
  }
  int Sync() override {
    if (env_.Hits(path_, Fault::kWriteError)) return Injected();
    return base_->Sync();
  }

  int TakeOpenShare(bool deny_writers) override {
    if (env_.Hits(path_, Fault::kLockError)) return Injected();
    return base_->TakeOpenShare(deny_writers);
  }
  int TakeSoleShare() override {
    if (env_.Hits(path_, Fault::kLockError)) return Injected();
    return base_->TakeSoleShare();
  }
  // Under a lock fault the sole share reads as taken, and the base file is not asked.
  bool SoleShareFree() override {
    return !env_.Hits(path_, Fault::kLockError) && base_->SoleShareFree();
  }
  int TryLockWholeFile() override {
    if (env_.Hits(path_, Fault::kLockError)) return Injected();
    return base_->TryLockWholeFile();
  }
  // Unlocking and closing always pass through, so a test can still release and close a file while
  // a fault is active.
  void UnlockWholeFile() override { base_->UnlockWholeFile(); }

  int Close() override { return base_->Close(); }
  int SystemError() const override {
    // Nothing resets system_error_, so after one injected failure this file reports the injected
    // error instead of the base file's.
    return system_error_ != 0 ? system_error_ : base_->SystemError();
  }

 private:
  int Injected() {
    system_error_ = FaultEnv::InjectedError();
    return kFileSystemError;
  }

  const FaultEnv& env_;
  const std::string path_;
  const std::unique_ptr<File> base_;
  int system_error_ = 0;  // the last injected failure's
};

class FaultSequentialFile final : public SequentialFile {
 public:
  FaultSequentialFile(const FaultEnv& env, std::string path, std::unique_ptr<SequentialFile> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}

  int Read(char* data, size_t capacity, size_t* done) override {
    // Unlike FaultFile, this records no error number and leaves `done` unset.
    if (env_.Hits(path_, Fault::kReadError)) return kFileSystemError;
    return base_->Read(data, capacity, done);
  }

 private:
  const FaultEnv& env_;
  const std::string path_;
  const std::unique_ptr<SequentialFile> base_;
};

class FaultAppendFile final : public AppendFile {
 public:
  FaultAppendFile(const FaultEnv& env, std::string path, std::unique_ptr<AppendFile> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}

  int Append(std::string_view bytes) override {
    // The append fails before any byte reaches the base file.
    if (env_.Hits(path_, Fault::kWriteError)) return kFileSystemError;
    return base_->Append(bytes);
  }

 private:
  const FaultEnv& env_;
  const std::string path_;
  const std::unique_ptr<AppendFile> base_;
};

}  // namespace

void FaultEnv::Fail(const std::string& suffix, Fault fault) {
  std::lock_guard lock(mutex_);
  // A new call replaces the previous suffix and fault, so only one rule is active at a time.
  suffix_ = suffix;
  fault_ = fault;
}

bool FaultEnv::Hits(const std::string& path, Fault fault) const {
  std::lock_guard lock(mutex_);
  // An empty suffix matches nothing, which is how Clear turns faults off. Matching is a plain
  // suffix test: "X.VQF" hits "/d/AX.VQF" but not "/d/X.VQF.lck".
  return fault_ == fault && !suffix_.empty() && path.ends_with(suffix_);
}

bool FaultEnv::FailsOpen(const std::string& path, int* system_error) const {
  if (!Hits(path, Fault::kOpenError)) return false;
  // OpenForReading passes null because it has no error-number out-parameter.
  if (system_error != nullptr) *system_error = InjectedError();
  return true;
}

int FaultEnv::Wrap(int code, const std::string& path, std::unique_ptr<File>* file) {
  // When the base open fails, its code goes back unchanged and the file is not wrapped.
  if (code != kNoError) return code;
  *file = std::make_unique<FaultFile>(*this, path, std::move(*file));
  return kNoError;
}

int FaultEnv::OpenFile(const std::string& path, bool create, std::unique_ptr<File>* file,
                       int* system_error) {
  // The open fault is checked before the base Env runs, so a failed create leaves no file behind.
  if (FailsOpen(path, system_error)) return kFileSystemError;
  return Wrap(target()->OpenFile(path, create, file, system_error), path, file);
}

int FaultEnv::OpenLockFile(const std::string& path, std::unique_ptr<File>* file,
                           int* system_error) {
  if (FailsOpen(path, system_error)) return kFileSystemError;
  return Wrap(target()->OpenLockFile(path, file, system_error), path, file);
}

int FaultEnv::OpenForReading(const std::string& path, std::unique_ptr<SequentialFile>* file) {
  if (FailsOpen(path, nullptr)) return kFileSystemError;
  if (const int code = target()->OpenForReading(path, file); code != kNoError) return code;
  *file = std::make_unique<FaultSequentialFile>(*this, path, std::move(*file));
  return kNoError;
}

int FaultEnv::OpenForAppending(const std::string& path, std::unique_ptr<AppendFile>* file,
                               int* system_error) {
  if (FailsOpen(path, system_error)) return kFileSystemError;
  if (const int code = target()->OpenForAppending(path, file, system_error); code != kNoError)
    return code;
  *file = std::make_unique<FaultAppendFile>(*this, path, std::move(*file));
  return kNoError;
}

int FaultEnv::SizeOfFile(const std::string& path, int64_t* size) {
  // Reading a size by path counts as a read, matching FaultFile's reads.
  if (Hits(path, Fault::kReadError)) return kFileSystemError;
  return target()->SizeOfFile(path, size);
}

int FaultEnv::MoveOver(const std::string& temporary, const std::string& path) {
  // Rename faults match the destination. With suffix "X.VQF", moving "X.VQF.tmp" over "X.VQF"
  // fails.
  if (Hits(path, Fault::kRenameError)) return kFileSystemError;
  return target()->MoveOver(temporary, path);
}

int FaultEnv::RenameFolder(const std::string& from, const std::string& to) {
  // As with MoveOver, only the destination folder's path is tested.
  if (Hits(to, Fault::kRenameError)) return kFileSystemError;
  return target()->RenameFolder(from, to);
}

}  // namespace runtime::test
