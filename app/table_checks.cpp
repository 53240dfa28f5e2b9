#include "app/table_checks.h"

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/files/errors.h"
#include "platform/files/keyed_file.h"

namespace app {
namespace {

// The checks are taken in the run's order, a table's pages' check first. Three threads
// start the first large table's three checks at once, the one table the run waits for.
constexpr int kWorkers = 3;

std::atomic<int64_t> waited_microseconds{0};

}  // namespace

TableChecks::TableChecks(std::vector<Table> tables)
    : tables_(std::move(tables)), results_(tables_.size()) {
  for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { Work(); });
}

TableChecks::~TableChecks() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  for (std::thread& worker : workers_) worker.join();
}

void TableChecks::Work() {
  for (;;) {
    size_t task;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || next_task_ == kChecks * tables_.size()) return;
      task = next_task_++;
    }
    RunCheck(task);
  }
}

// Task kChecks * i + c makes check c of table i, on an instance of its own: 0 its pages, 1
// its rows, 2 its indexes.
void TableChecks::RunCheck(size_t task) {
  const Table& table = tables_[task / kChecks];
  const size_t check = task % kChecks;
  std::vector<uint8_t> record(table.layout->length);
  files::KeyedFile file(*table.layout, record.data());
  files::KeyEntries entries;
  int code = file.Open(table.path, files::kReadWriteDenyNone);
  if (code == files::kNoError) {
    code = check == 0   ? file.CheckPages()
           : check == 1 ? file.ReadRowEntries(&entries)
                        : file.ReadIndexEntries(&entries);
  }
  const bool damaged = file.Damaged();
  const std::string detail = file.Detail();
  file.Close();
  std::lock_guard lock(mutex_);
  Result& result = results_[task / kChecks];
  result.code[check] = code;
  result.damaged[check] = damaged;
  result.detail[check] = detail;
  if (check == 1) result.rows = std::move(entries);
  if (check == 2) result.indexes = std::move(entries);
  ++result.ended;
  ended_.notify_all();
}

TableChecks::Outcome TableChecks::Wait(size_t i) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return results_[i].ended == kChecks; });
  waited_microseconds += std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
  const Result& result = results_[i];
  Outcome outcome;
  for (size_t check = 0; check < kChecks; ++check) {
    if (result.damaged[check]) {
      outcome.verdict = Outcome::Verdict::kDamaged;
      outcome.detail = result.detail[check];
      return outcome;
    }
  }
  for (size_t check = 0; check < kChecks; ++check) {
    if (result.code[check] != files::kNoError) return outcome;
  }
  return IndexOutcome(i, result);
}

// The rows and the indexes set against each other, when both were read in one state of the
// file: read in two, they could differ by another station's commit and not by damage.
TableChecks::Outcome TableChecks::IndexOutcome(size_t i, const Result& result) const {
  Outcome outcome;
  if (result.rows.version != result.indexes.version) return outcome;
  const Table& table = tables_[i];
  const files::WalkFindings findings =
      files::FindingsForWalk(static_cast<size_t>(table.key), result.rows, result.indexes);
  if (!findings.walked.empty()) {
    outcome.verdict = Outcome::Verdict::kDamaged;
    outcome.detail = files::IntegrityFaultDetail(table.path, findings.walked);
    return outcome;
  }
  if (!findings.other.empty()) {
    outcome.other_damage = files::IntegrityFaultDetail(table.path, findings.other);
  }
  outcome.verdict = Outcome::Verdict::kSound;
  return outcome;
}

double SecondsWaitedForChecks() { return static_cast<double>(waited_microseconds.load()) / 1e6; }

}  // namespace app
