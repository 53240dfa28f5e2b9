// The jobs that change the data of the whole suite at once: the conversion, the backup and
// the restore. Each runs under the suite's hold (files::SuiteHold, on a file in the
// administrative data folder), so that only one of them runs at a time on all the stations
// that share the data. The hold's file says which job runs where and since when, and which
// one did not finish.
#pragma once

#include <string>

#include "platform/files/suite_hold.h"

namespace app {

enum class SuiteJobKind { kConversion, kBackup, kRestore };

// The hold's file: beside the parameters record.
std::string SuiteHoldPath();

// The hold for one job of this station, from before its first question to its end.
class SuiteJobTurn {
 public:
  SuiteJobTurn() = default;
  ~SuiteJobTurn() { Release(); }
  SuiteJobTurn(const SuiteJobTurn&) = delete;
  SuiteJobTurn& operator=(const SuiteJobTurn&) = delete;

  // Takes the hold for `job` and says so in its file. Empty once taken; else the message
  // for the user, and nothing is held: another station runs a job, the hold cannot be
  // taken, or a restore that did not finish must be repeated before anything else.
  std::string Take(SuiteJobKind job);
  // The job runs now: from here on, an end other than Finish leaves it recorded as
  // unfinished.
  void Start() { started_ = true; }
  // The job ended as it should: nothing is left unfinished.
  void Finish();
  // The job could not start after all: the file says again what it said before.
  void Cancel() {
    started_ = false;
    Release();
  }
  // Lets go of the hold. A job that never started leaves the file as it found it.
  void Release();

 private:
  files::SuiteHold hold_;
  files::SuiteJob found_;  // what the file said when the hold was taken
  bool started_ = false;
};

// At start-up: what a backup or a restore that did not finish left for the user to know
// and do; empty when nothing (or when another station holds the suite just now). A backup
// left unfinished is told once, with the complete backup that this program's CopiasREC
// holds (a promotion cut short is finished first); a restore, until one finishes.
std::string UnfinishedJobNotice();

}  // namespace app
