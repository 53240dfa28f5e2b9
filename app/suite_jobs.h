// The jobs that change the data of the whole suite at once: the conversion, the backup and
// the restore. Each runs under the suite's hold (files::SuiteHold, on a file in the
// administrative data folder), so that only one of them runs at a time on all the stations
// that share the data. The hold's file says which job runs where and since when, and which
// one did not finish.
//
// Every job goes the same way (SuiteJobTurn): it takes the hold, which says it runs; asks
// its questions; records itself when it starts changing files (Start), so that a job
// killed at a question or in its checks leaves nothing unfinished behind; does its work,
// telling a report what happens; ends (Finish, or Release for a job left unfinished) and
// only then shows the box that tells how it ended, with the hold already free.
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
  // True when the file said a restore was left unfinished when the hold was taken.
  bool AfterUnfinishedRestore() const;
  // The job starts changing files: from here on, an end other than Finish leaves it
  // recorded as unfinished.
  void Start();
  // The job ended as it should: nothing is left unfinished.
  void Finish();
  // The job could not start after all: the file says again what it said before.
  void Cancel();
  // False once the hold was lost under the job (its file was deleted or replaced and
  // another station keeps the file at its name): the job stops where it can.
  bool Kept() const { return hold_.Kept(); }
  // The line that says the job stopped for that.
  std::string LostLine() const;
  // Lets go of the hold. A job that started and did not finish stays recorded.
  void Release();

 private:
  files::SuiteHold hold_;
  files::SuiteJob running_;  // this job
  files::SuiteJob found_;    // what the file said was left unfinished
  bool started_ = false;
};

// At start-up: what a backup or a restore that did not finish left for the user to know
// and do; empty when nothing (or when another station holds the suite just now). A backup
// left unfinished is told once, with the complete backup that this program's CopiasREC
// holds (a promotion cut short is finished first, and told as such); a restore that
// replaced no file is told once and forgotten; one that did, until a restore finishes it.
std::string UnfinishedJobNotice();

// What the suite is told of a restore left unfinished whose files may be mixed, and what
// to do about it.
std::string RestoreToRepeat(const files::SuiteJob& job);

}  // namespace app
