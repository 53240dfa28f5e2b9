// The one hold of a whole suite: the jobs that change every data file at once (the
// conversion, the backup and the restore) each take it for as long as they run, so that
// no two of them run at once on any of the stations that share the data folder.
//
// It is the whole-file lock of a small file in that folder, taken through the Env with the
// same byte-range locks the record files use on both systems, so that a station of either
// kind sees it; the system drops it when its holder dies. The file holds two records of a
// job: the job that runs now (for the stations that are refused meanwhile), and the job
// left unfinished should its holder die, which keeps saying so after that holder is gone:
// the next holder learns which job did not finish.
//
// A lock belongs to a file, not to a name: a file deleted, renamed or replaced while it is
// held (a clean-up of lock files) would let the next station lock a new file at the same
// name. Where the system can, the holder keeps others from deleting or renaming it
// (runtime::File::PinName). Else it watches its name, on a thread of its own, and takes it
// back at once:
// it locks the file it finds there and writes both records into it. When another station
// holds that file, the holder writes the job it runs into it: a station that took a file
// that was new, or whose running job was left by a holder that died, looks again after a
// moment, finds another job there, and gives way. A holder that cannot take its name back
// within two seconds has lost the hold (Kept), and its job stops.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/runtime/env.h"

namespace files {

// A job as the file records it; empty `job` when none.
struct SuiteJob {
  std::string job;      // the job's name, as its caller names it
  std::string station;  // where it runs
  std::string since;    // when it started, as its caller writes it
  bool operator==(const SuiteJob&) const = default;
};

class SuiteHold {
 public:
  explicit SuiteHold(runtime::Env* env = runtime::Env::Default());
  ~SuiteHold();
  SuiteHold(const SuiteHold&) = delete;
  SuiteHold& operator=(const SuiteHold&) = delete;

  // One attempt at the hold of the file at `path` (created when missing), for the job
  // `running`, which the file then says runs now; with an empty `running`, only to read
  // and clear what the file says, for a moment and unwatched.
  // 0 once held, *found being the job left unfinished; 32 when another holds it, *found
  // being the job it runs (waiting half a second at most for a holder that has not
  // written it yet); the code of a file that cannot be opened or locked otherwise.
  int Take(const std::string& path, const SuiteJob& running, SuiteJob* found);
  bool held() const { return held_; }

  // Writes the job left unfinished should this holder die; an empty job says that
  // nothing is left unfinished.
  int Record(const SuiteJob& job);
  // Writes the job that runs now; empty once it has ended.
  int Announce(const SuiteJob& job);
  // False once the hold was lost: its file is no longer at its name, and another station
  // holds the file that is.
  bool Kept() const { return !lost_; }
  void Release();

 private:
  int Write(int64_t offset, const SuiteJob& job);
  void Watch();
  bool TakeBackName();

  runtime::Env* env_;
  const std::string holder_;  // this holder's mark in the file
  std::string path_;
  bool held_ = false;
  std::thread watcher_;
  std::mutex mutex_;  // guards what follows, which the watcher changes
  std::condition_variable wake_;
  bool stopping_ = false;
  std::unique_ptr<runtime::File> file_;  // open while the hold lasts
  runtime::FileIdentity identity_{};     // file_'s
  SuiteJob left_;                        // the job left unfinished, as the file says
  SuiteJob running_;                     // the job that runs now, as the file says
  std::atomic<bool> lost_ = false;
};

}  // namespace files
