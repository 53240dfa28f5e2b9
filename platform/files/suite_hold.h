// The one hold of a whole suite: the jobs that change every data file at once (the
// conversion, the backup and the restore) each take it for as long as they run, so that
// no two of them run at once on any of the stations that share the data folder.
//
// It is the whole-file lock of a small file in that folder, taken through the Env with the
// same byte-range locks the record files use on both systems, so that a station of either
// kind sees it; the system drops it when its holder dies. The file also says which job
// runs, where and since when, and keeps saying so after a holder that died: the next
// holder learns which job did not finish.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/env.h"

namespace files {

// What the file says of a job: empty `job` when none is running or left unfinished.
struct SuiteJob {
  std::string job;      // the job's name, as its caller names it
  std::string station;  // where it runs
  std::string since;    // when it started, as its caller writes it
};

class SuiteHold {
 public:
  explicit SuiteHold(runtime::Env* env = runtime::Env::Default());
  ~SuiteHold();
  SuiteHold(const SuiteHold&) = delete;
  SuiteHold& operator=(const SuiteHold&) = delete;

  // One attempt at the hold of the file at `path` (created when missing). *recorded is
  // what the file says: while another holds it, its job (waiting half a second at most
  // for a holder that has not written it yet); else a job that did not finish.
  // 0 once held; 32 when another holds it; the code of a file that cannot be opened or
  // locked otherwise.
  int Take(const std::string& path, SuiteJob* recorded);
  bool held() const { return file_ != nullptr; }

  // Writes `job` into the held file: it runs now (or, after its holder died, did not
  // finish). An empty job says that nothing is left unfinished.
  int Record(const SuiteJob& job);
  void Release();

 private:
  runtime::Env* env_;
  std::unique_ptr<runtime::File> file_;  // open while the hold lasts
};

}  // namespace files
