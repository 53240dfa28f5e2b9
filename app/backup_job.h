// A backup or a restore of the suite's three data areas, through the batch script beside
// the program: the copies planned and checked before, every file the script copies held
// against other stations while it runs, every copy checked after it, and a sound backup put
// in place of the previous one. It shows nothing itself: it tells a BackupReport what
// happens, and the backup window (ejecuta_bckrest.cpp) asks the restore's question and
// shows the log and the box once the job has ended; a test can run it with no window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/backup_areas.h"
#include "app/backup_set.h"
#include "app/restore_left.h"
#include "app/suite_jobs.h"

namespace app {

// One of the two jobs: the script's command line and its log.
struct BackupScript {
  Direction direction;
  const char* command;
  const char* script;
  const char* log_name;
  // Heads the message that lists the files that failed the check after the script.
  const char* unsound_text;
  // Ends a sentence that says what to do before the job is tried again.
  const char* again;
};

inline constexpr BackupScript kBackupScript = {
    Direction::Backup, "cmd.exe /c .\\RESBACK.BAT,1",           "RESBACK.BAT",
    "ReconverBCK.log", "La copia de respaldo no es confiable:", "repita la copia de respaldo."};
inline constexpr BackupScript kRestoreScript = {
    Direction::Restore, "cmd.exe /c .\\RESREST.BAT,1",      "RESREST.BAT",
    "ReconverREST.log", "La restauración no es confiable:", "repita la restauración."};

// What the job tells whoever watches it, in the order it happens.
class BackupReport {
 public:
  virtual ~BackupReport() = default;
  // The job has started its checks, and then the script: it runs until LogRead.
  virtual void Running() = 0;
  // The script has ended; `lines` is its log as it reads now (empty when there is none
  // to show: the script could not write it, or wrote none).
  virtual void LogRead(const std::vector<std::string>& lines) = 0;
};

// How the job ended, for the boxes that close it.
struct BackupOutcome {
  // The command processor could not be started: the system's reason.
  std::optional<std::string> not_started;
  // The job did not run its script, and why (its checks, or another station).
  std::string refusal;
  // A log that ended as it should was missing or empty: the window says so.
  bool log_missing = false;
  bool log_empty = false;
  bool log_shown = false;  // the log was read and shown
  // One line each, in the order to be said, and what they mean together; none when the
  // job was sound.
  std::vector<std::string> faults;
  std::string heading;
};

class BackupJob {
 public:
  BackupJob(const BackupScript& script, const DataAreas& areas, std::string backup_folder);

  // Finishes a backup left half promoted, plans the copy and checks every copy a restore
  // would bring back. The message that refuses the job, empty when it may run.
  std::string Prepare();
  // The complete backup's date, as its mark says: what a restore brings back.
  std::string BackupDate() const { return backups_.CompleteDate().value_or(""); }
  std::string LogPath() const;

  // Holds every file the script copies, records the job in `turn` and runs the script; then checks
  // every copy and puts a sound backup in place. The turn is released before it returns, finished
  // when nothing is left undone.
  BackupOutcome Run(SuiteJobTurn& turn, BackupReport& report);

  // The ways on from a restore that was cut short after it replaced some of the files, when
  // no restore can run: the copies it left beside the data put in place, or the files left
  // as they are. Each releases the turn, finished when it succeeded; the message that says
  // what failed, empty when it succeeded.
  std::string FinishWithCopiesBeside(SuiteJobTurn& turn, const RestoreLeft& left);
  void KeepAsLeft(SuiteJobTurn& turn, const RestoreLeft& left);

 private:
  // The script's log after it ran; the faults it tells of.
  std::vector<std::string> ReadLog(int exit_code, std::optional<int64_t> log_before,
                                   BackupReport& report, BackupOutcome* outcome);
  void Promote(const std::string& date, BackupOutcome* outcome);

  const BackupScript& script_;
  const std::string folder_;
  BackupSet backups_;
  CopyPlan plan_;
  DataAreas areas_;
};

}  // namespace app
