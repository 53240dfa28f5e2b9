#include "platform/files/suite_hold.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/files/errors.h"

namespace files {
namespace {

// The job is written whole in one write of a fixed size, its three texts one a line, so
// that a reader never meets the end of a longer text written before.
constexpr size_t kRecordSize = 512;
constexpr int kWaitsForAJob = 25;
constexpr int64_t kWaitForAJobMicros = 20000;

std::string NextLine(std::string_view* text) {
  const size_t end = std::min(text->find('\n'), text->size());
  std::string line(text->substr(0, end));
  text->remove_prefix(std::min(end + 1, text->size()));
  return line;
}

SuiteJob Parse(std::string_view text) {
  SuiteJob job;
  job.job = NextLine(&text);
  job.station = NextLine(&text);
  job.since = NextLine(&text);
  return job;
}

// A file never written, or one shorter than a record, reads as far as it goes.
SuiteJob ReadJob(runtime::File& file) {
  int64_t size = 0;
  if (file.Size(&size) != kNoError || size <= 0) return {};
  std::array<char, kRecordSize> data{};
  const size_t length = std::min<size_t>(kRecordSize, static_cast<size_t>(size));
  if (file.ReadAt(data.data(), length, 0) != kNoError) return {};
  return Parse(std::string_view(
      data.data(), std::find(data.begin(), data.begin() + length, '\0') - data.begin()));
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

}  // namespace

SuiteHold::SuiteHold(runtime::Env* env) : env_(env) {}
SuiteHold::~SuiteHold() = default;

int SuiteHold::Take(const std::string& path, SuiteJob* recorded) {
  Release();
  std::unique_ptr<runtime::File> file;
  if (const int rc = env_->OpenLockFile(path, &file, nullptr); rc != kNoError) return rc;
  const int rc = file->TryLockWholeFile();
  *recorded = ReadJob(*file);
  // A holder writes its job right after it takes the hold: one found without a job may
  // not have written it yet.
  for (int wait = 0; rc == kFileLocked && recorded->job.empty() && wait < kWaitsForAJob; ++wait) {
    env_->SleepForMicroseconds(kWaitForAJobMicros);
    *recorded = ReadJob(*file);
  }
  if (rc != kNoError) return rc;
  file_ = std::move(file);
  return kNoError;
}

int SuiteHold::Record(const SuiteJob& job) {
  if (file_ == nullptr) return kFileSystemError;
  std::string text =
      OneLine(job.job) + "\n" + OneLine(job.station) + "\n" + OneLine(job.since) + "\n";
  text.resize(kRecordSize, '\0');
  return file_->WriteAt(text.data(), text.size(), 0);
}

void SuiteHold::Release() { file_.reset(); }

}  // namespace files
