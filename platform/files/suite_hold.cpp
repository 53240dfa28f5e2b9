#include "platform/files/suite_hold.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string_view>

#include "platform/files/errors.h"

namespace files {
namespace {

// Each job is written whole in one write of a fixed size, its three texts one a line, so
// that a reader never meets the end of a longer text written before, and after them the
// holder's own mark: two stations of one name that start one job in one minute write the
// same texts. The job left unfinished comes first, where a file of one record keeps it.
constexpr size_t kRecordSize = 512;
constexpr int64_t kLeftAt = 0;
constexpr int64_t kRunningAt = kRecordSize;

constexpr int kWaitsForAJob = 25;
constexpr int64_t kWaitForAJobMicros = 20000;

// How often a holder looks at its name, how long a station that took a doubtful file waits
// for another holder to claim it (a few of those looks), and how long a holder tries to take
// its name back before it counts the hold as lost.
constexpr auto kWatchPeriod = std::chrono::milliseconds(100);
constexpr int64_t kClaimWaitMicros = 400000;
constexpr int kLooksBeforeLost = 20;

std::string NextLine(std::string_view* text) {
  const size_t end = std::min(text->find('\n'), text->size());
  std::string line(text->substr(0, end));
  text->remove_prefix(std::min(end + 1, text->size()));
  return line;
}

// A record never written, or cut short, reads as far as it goes; *holder (when given) is
// its holder's mark.
SuiteJob ReadJob(runtime::File& file, int64_t offset, std::string* holder = nullptr) {
  int64_t size = 0;
  if (file.Size(&size) != kNoError || size <= offset) return {};
  std::array<char, kRecordSize> data{};
  const size_t length = std::min<size_t>(kRecordSize, static_cast<size_t>(size - offset));
  if (file.ReadAt(data.data(), length, offset) != kNoError) return {};
  std::string_view text(data.data(),
                        std::find(data.begin(), data.begin() + length, '\0') - data.begin());
  SuiteJob job;
  job.job = NextLine(&text);
  job.station = NextLine(&text);
  job.since = NextLine(&text);
  if (holder != nullptr) *holder = NextLine(&text);
  return job;
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

int WriteJob(runtime::File& file, int64_t offset, const SuiteJob& job, const std::string& holder) {
  std::string text = OneLine(job.job) + "\n" + OneLine(job.station) + "\n" + OneLine(job.since) +
                     "\n" + holder + "\n";
  text.resize(kRecordSize, '\0');
  return file.WriteAt(text.data(), text.size(), offset);
}

// True when `path` still names `file`.
bool Names(runtime::Env* env, const std::string& path, runtime::File& file,
           runtime::FileIdentity* identity) {
  runtime::FileIdentity named{};
  return file.Identity(identity) == kNoError && env->IdentityOf(path, &named) == kNoError &&
         named == *identity;
}

// A mark that no other holder has.
std::string NewHolderMark() {
  std::random_device random;
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random()));
  return text;
}

}  // namespace

SuiteHold::SuiteHold(runtime::Env* env) : env_(env), holder_(NewHolderMark()) {}
SuiteHold::~SuiteHold() { Release(); }

int SuiteHold::Take(const std::string& path, const SuiteJob& running, SuiteJob* found) {
  Release();
  std::unique_ptr<runtime::File> file;
  runtime::FileIdentity identity{};
  // A file removed or replaced between its open and its lock is not the one at the name.
  for (int attempt = 0;; ++attempt) {
    if (const int rc = env_->OpenLockFile(path, &file, nullptr); rc != kNoError) return rc;
    const int rc = file->TryLockWholeFile();
    if (rc == kFileLocked) {
      // A holder writes its job right after it takes the hold: one found without a job
      // may not have written it yet.
      *found = ReadJob(*file, kRunningAt);
      for (int wait = 0; found->job.empty() && wait < kWaitsForAJob; ++wait) {
        env_->SleepForMicroseconds(kWaitForAJobMicros);
        *found = ReadJob(*file, kRunningAt);
      }
      return rc;
    }
    if (rc != kNoError) return rc;
    if (Names(env_, path, *file, &identity) || attempt == 2) break;
  }
  int64_t size = 0;
  const bool fresh = file->Size(&size) != kNoError || size < static_cast<int64_t>(kRecordSize);
  const bool left_running = !ReadJob(*file, kRunningAt).job.empty();
  *found = ReadJob(*file, kLeftAt);
  if (!running.job.empty()) {
    if (const int rc = WriteJob(*file, kRunningAt, running, holder_); rc != kNoError) return rc;
    // A new file, or one whose running job nobody ended, may be this station's only
    // because another lost its name: that holder claims it within a few looks.
    if (fresh || left_running) {
      env_->SleepForMicroseconds(kClaimWaitMicros);
      std::string claimant;
      if (SuiteJob claimed = ReadJob(*file, kRunningAt, &claimant); claimant != holder_) {
        *found = claimed;
        return kFileLocked;
      }
    }
  }
  file->PinName();
  path_ = path;
  file_ = std::move(file);
  identity_ = identity;
  left_ = *found;
  running_ = running;
  held_ = true;
  lost_ = false;
  if (!running.job.empty()) {
    stopping_ = false;
    watcher_ = std::thread(&SuiteHold::Watch, this);
  }
  return kNoError;
}

int SuiteHold::Write(int64_t offset, const SuiteJob& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == nullptr) return kFileSystemError;
  (offset == kLeftAt ? left_ : running_) = job;
  return WriteJob(*file_, offset, job, holder_);
}

int SuiteHold::Record(const SuiteJob& job) { return Write(kLeftAt, job); }
int SuiteHold::Announce(const SuiteJob& job) { return Write(kRunningAt, job); }

void SuiteHold::Release() {
  if (watcher_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  file_.reset();
  held_ = false;
}

void SuiteHold::Watch() {
  int failed_looks = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, kWatchPeriod, [this] { return stopping_; })) {
    runtime::FileIdentity named{};
    if (env_->IdentityOf(path_, &named) == kNoError && named == identity_) {
      failed_looks = 0;
      // A holder that lost its name to this one claims the file by writing its own job.
      std::string claimant;
      ReadJob(*file_, kRunningAt, &claimant);
      if (claimant != holder_) WriteJob(*file_, kRunningAt, running_, holder_);
    } else if (TakeBackName()) {
      failed_looks = 0;
    } else if (++failed_looks >= kLooksBeforeLost) {
      lost_ = true;
      return;
    }
  }
}

// Locks the file now at the name and makes it this hold's, with both records; when another
// holds it, writes this holder's running job into it instead. Called with mutex_ held.
bool SuiteHold::TakeBackName() {
  std::unique_ptr<runtime::File> file;
  if (env_->OpenLockFile(path_, &file, nullptr) != kNoError) return false;
  const int rc = file->TryLockWholeFile();
  if (rc == kFileLocked) WriteJob(*file, kRunningAt, running_, holder_);
  runtime::FileIdentity identity{};
  if (rc != kNoError || !Names(env_, path_, *file, &identity)) return false;
  if (WriteJob(*file, kLeftAt, left_, holder_) != kNoError ||
      WriteJob(*file, kRunningAt, running_, holder_) != kNoError)
    return false;
  file->PinName();
  file_ = std::move(file);
  identity_ = identity;
  return true;
}

}  // namespace files
