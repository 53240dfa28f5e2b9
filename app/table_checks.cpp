#include "app/table_checks.h"

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/files/errors.h"
#include "platform/files/keyed_file.h"

namespace app {
namespace {

// The checks are taken in the run's order, a table's pages' check first. Four threads
// start the first large table's four checks at once, the one check the run waits for.
constexpr int kWorkers = 4;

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
// its walked index, 2 and 3 the first and second half of its other indexes.
void TableChecks::RunCheck(size_t task) {
  const Table& table = tables_[task / kChecks];
  const size_t check = task % kChecks;
  std::vector<uint8_t> record(table.layout->length);
  files::KeyedFile file(*table.layout, record.data());
  std::string other_damage;
  int code = file.Open(table.path, files::kReadWriteDenyNone);
  if (code == files::kNoError) {
    code = check == 0   ? file.CheckPages()
           : check == 1 ? file.CheckIndexes(table.key)
                        : file.CheckOtherIndexes(table.key, static_cast<int>(check - 2),
                                                 kOtherParts, &other_damage);
  }
  const bool damaged = file.Damaged();
  const std::string detail = file.Detail();
  file.Close();
  std::lock_guard lock(mutex_);
  Result& result = results_[task / kChecks];
  result.code[check] = code;
  result.damaged[check] = damaged;
  result.detail[check] = detail;
  if (check >= 2) result.other_damage[check - 2] = other_damage;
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
  for (size_t kind = 0; kind < kChecks; ++kind) {
    if (result.damaged[kind]) {
      outcome.verdict = Outcome::Verdict::kDamaged;
      outcome.detail = result.detail[kind];
      return outcome;
    }
  }
  for (size_t kind = 0; kind < kChecks; ++kind) {
    if (result.code[kind] != files::kNoError) return outcome;
  }
  outcome.verdict = Outcome::Verdict::kSound;
  for (const std::string& damage : result.other_damage) {
    if (outcome.other_damage.empty()) outcome.other_damage = damage;
  }
  return outcome;
}

double SecondsWaitedForChecks() { return static_cast<double>(waited_microseconds.load()) / 1e6; }

}  // namespace app
