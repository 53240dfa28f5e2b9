#include "app/table_checks.h"

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/files/errors.h"
#include "platform/files/keyed_file.h"

namespace app {
namespace {

// The checks are taken in the run's order, a table's pages' check first. Three threads
// start the first large table's two checks and the pages' check of the next one at once:
// that check takes the longest, and must end before the conversion reaches its table.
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
      if (stopping_ || next_task_ == 2 * tables_.size()) return;
      task = next_task_++;
    }
    RunCheck(task);
  }
}

// Task 2i checks table i's pages, task 2i + 1 its indexes, each on an instance of its own.
void TableChecks::RunCheck(size_t task) {
  const Table& table = tables_[task / 2];
  const int kind = static_cast<int>(task % 2);
  std::vector<uint8_t> record(table.layout->length);
  files::KeyedFile file(*table.layout, record.data());
  std::string other_damage;
  int code = file.Open(table.path, files::kReadWriteDenyNone);
  if (code == files::kNoError)
    code = kind == 0 ? file.CheckPages() : file.CheckIndexes(table.key, &other_damage);
  const bool damaged = file.Damaged();
  const std::string detail = file.Detail();
  file.Close();
  std::lock_guard lock(mutex_);
  Result& result = results_[task / 2];
  result.code[kind] = code;
  result.damaged[kind] = damaged;
  result.detail[kind] = detail;
  if (kind == 1) result.other_damage = other_damage;
  ++result.ended;
  ended_.notify_all();
}

TableChecks::Outcome TableChecks::Wait(size_t i) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return results_[i].ended == 2; });
  waited_microseconds += std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
  const Result& result = results_[i];
  Outcome outcome;
  for (int kind = 0; kind < 2; ++kind) {
    if (result.damaged[kind]) {
      outcome.verdict = Outcome::Verdict::kDamaged;
      outcome.detail = result.detail[kind];
      return outcome;
    }
  }
  if (result.code[0] != files::kNoError || result.code[1] != files::kNoError) return outcome;
  outcome.verdict = Outcome::Verdict::kSound;
  outcome.other_damage = result.other_damage;
  return outcome;
}

double SecondsWaitedForChecks() { return static_cast<double>(waited_microseconds.load()) / 1e6; }

}  // namespace app
