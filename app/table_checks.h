// The integrity checks of the tables a conversion run walks, made ahead of it on threads of
// their own: while the run converts one table, the next ones are read and checked, so that
// a table is proven sound before the run writes into it and the run seldom waits for that.
// Each table's three checks (keyed_file.h: CheckPages, and CheckIndexes' two reads apart,
// the rows' and the indexes') run on instances of their own, one thread each, in the run's
// order; each page of the file is read twice, once by the pages' check and once by one of
// the others. The run waits for all of them before it writes into the table: a check's
// read would hold the run's commits off the file until it ended.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/key_entries.h"
#include "platform/files/layout.h"

namespace app {

class TableChecks {
 public:
  struct Table {
    std::string path;
    const files::RecordLayout* layout;
    int key;  // the key the run walks the table by
  };
  struct Outcome {
    // kUnchecked: a check could not read the file (it could not be opened, another station
    // kept it), or the reads apart saw the file in different states (another station
    // committed between them): the run checks it itself once it has it open.
    enum class Verdict { kSound, kDamaged, kUnchecked } verdict = Verdict::kUnchecked;
    std::string detail;        // kDamaged: the sentence that names the file and the fault
    std::string other_damage;  // kSound: a damaged index that the walk does not read
  };

  explicit TableChecks(std::vector<Table> tables);
  // Waits for the checks under way; those not begun are dropped.
  ~TableChecks();
  TableChecks(const TableChecks&) = delete;
  TableChecks& operator=(const TableChecks&) = delete;

  // The outcome of table i, once its checks have ended.
  Outcome Wait(size_t i);

 private:
  // Per table: the pages, the rows, the indexes.
  static constexpr size_t kChecks = 3;
  struct Result {
    size_t ended = 0;  // of the table's checks
    int code[kChecks] = {};
    bool damaged[kChecks] = {};
    std::string detail[kChecks];
    files::KeyEntries rows, indexes;
  };
  Outcome IndexOutcome(size_t i, const Result& result) const;
  void Work();
  void RunCheck(size_t task);

  const std::vector<Table> tables_;
  std::mutex mutex_;
  std::condition_variable ended_;
  size_t next_task_ = 0;         // guarded by mutex_: kChecks per table, the pages' first
  bool stopping_ = false;        // guarded by mutex_
  std::vector<Result> results_;  // guarded by mutex_
  std::vector<std::thread> workers_;
};

// How long the conversion runs of this process have waited for their tables' checks, in
// seconds: what the checks add to a run's time (the benchmark reports it).
double SecondsWaitedForChecks();

}  // namespace app
