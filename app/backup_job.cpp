#include "app/backup_job.h"

#include <ctime>

#include "app/batch_script.h"
#include "app/script_causes.h"
#include "platform/files/errors.h"
#include "platform/library/line_reader.h"
#include "platform/runtime/command.h"
#include "platform/runtime/env.h"
#include "platform/runtime/paths.h"

namespace app {
namespace {

// A line as the reader hands it over: at most 256 characters.
constexpr size_t kLineBufferSize = 257;

// A copy script's exit code when it could not use the backup folder.
constexpr int kBackupFolderUnusable = 2;

// What the box after a backup that is not promoted says of the one before it.
std::string PreviousBackupLine(const BackupSet& backups) {
  const std::optional<std::string> date = backups.CompleteDate();
  if (!date) return "No hay en CopiasREC una copia de respaldo anterior completa.";
  const std::string words = DateWords(*date);
  return "La copia de respaldo anterior" + (words.empty() ? "" : ", " + words + ",") +
         " sigue completa en CopiasREC.";
}

// What the box after a restore that is not sound says of the backup it restored.
std::string RestoredBackupLine(const BackupSet& backups) {
  const std::string words = DateWords(backups.CompleteDate().value_or(""));
  return "La copia de respaldo" + (words.empty() ? "" : ", " + words + ",") +
         " sigue completa en CopiasREC: puede restaurarla de nuevo.";
}

// A file's last write, nothing when it is not there.
std::optional<int64_t> LastWrite(const std::string& file) {
  int64_t written = 0;
  if (runtime::Env::Default()->LastWriteOf(file, &written) != runtime::kNoError)
    return std::nullopt;
  return written;
}

// A backup that was completed but not yet put in place goes there before either job
// starts (a new backup would remove it half promoted); else the message that refuses the
// job.
std::string RollForwardRefusal(BackupSet& backups) {
  std::string detail;
  if (backups.RollForward(&detail) == files::kNoError) return {};
  return "La copia de respaldo completa de " + backups.Staging() +
         " no se pudo poner en lugar de la anterior, y no se hizo nada:\n" + detail;
}

// A restore needs a complete backup that holds a copy of every record file of the areas;
// else the message that refuses it.
std::string RestoreRefusal(const BackupSet& backups, const CopyPlan& plan) {
  if (!backups.CompleteDate())
    return "La copia de respaldo de CopiasREC no está completa; no se restauró nada.";
  if (plan.without_copy.empty()) return {};
  std::string refusal =
      "La copia de respaldo no tiene copia de estos archivos de datos, y no se restauró nada:";
  for (const std::string& path : plan.without_copy) refusal += "\n" + path;
  return refusal;
}

}  // namespace

BackupJob::BackupJob(const BackupScript& script, const DataAreas& areas, std::string backup_folder)
    : script_(script), folder_(std::move(backup_folder)), backups_(folder_), areas_(areas) {}

std::string BackupJob::LogPath() const { return runtime::JoinPath(folder_, script_.log_name); }

std::string BackupJob::Prepare() {
  std::string refusal = RollForwardRefusal(backups_);
  plan_ = PlanCopy(script_.direction, areas_, folder_);
  if (refusal.empty() && script_.direction == Direction::Restore)
    refusal = RestoreRefusal(backups_, plan_);
  if (const std::vector<std::string> damaged = DamageLines(plan_.check_before);
      refusal.empty() && !damaged.empty()) {
    refusal = "La copia de respaldo está dañada y no se restauró nada:";
    for (const std::string& line : damaged) refusal += "\n" + line;
  }
  return refusal;
}

// Nothing runs while another station has a file open; the files stay held against other
// stations until the script has ended. Then every file
// the script was to copy must stand whole and sound, and the script must end with exit
// code 0; else the result is not to be relied on, and the faults say why. A backup sound
// in every part replaces the previous one; any other leaves the previous one as it was.
BackupOutcome BackupJob::Run(SuiteJobTurn& turn, BackupReport& report) {
  BackupOutcome outcome;
  report.Running();
  CloseOwnRecordFiles();
  QuietFiles quiet;
  std::string refusal = quiet.Take(plan_.quiet);
  if (refusal.empty() && !turn.Kept()) refusal = turn.LostLine();
  const bool repeating = turn.AfterUnfinishedRestore();
  if (refusal.empty() && script_.direction == Direction::Restore)
    refusal = RecordRestoreTargets(plan_.copies, repeating);
  if (!refusal.empty()) {
    turn.Release();
    report.LogRead({});
    outcome.refusal = refusal;
    return outcome;
  }
  MeasureSources(&plan_.copies);
  const std::string date = MarkDate(std::time(nullptr));
  const auto log_before = LastWrite(LogPath());
  turn.Start();
  const runtime::CommandResult result = runtime::RunCommand(script_.command);
  quiet.Release();
  if (result.exit_code == runtime::kCommandNotStarted) {
    turn.Cancel();
    if (script_.direction == Direction::Restore && !repeating) ForgetRestoreTargets();
    outcome.not_started = result.error_text;
    return outcome;
  }
  outcome.faults = ReadLog(result.exit_code, log_before, report, &outcome);
  if (!turn.Kept()) outcome.faults.push_back("ATENCIÓN: " + turn.LostLine());
  if (script_.direction == Direction::Backup) {
    // Whatever became of it, the faults say which backup there is.
    Promote(date, &outcome);
    turn.Finish();
    return outcome;
  }
  // A restore changes nothing of the backup: it can be made again. Until one ends whole,
  // or it is known to have replaced nothing, the suite's hold keeps every other job from
  // running.
  const RestoreLeft left = ReadRestoreLeft();
  if (outcome.faults.empty() || (left.known && left.replaced.empty())) {
    ForgetRestoreTargets();
    turn.Finish();
  } else {
    turn.Release();
  }
  if (!outcome.faults.empty()) {
    outcome.faults.push_back(RestoredBackupLine(backups_));
    outcome.heading = script_.unsound_text;
  }
  return outcome;
}

// A script that failed for one cause has that cause said once, first, and no line for each
// file it left uncopied for it.
std::vector<std::string> BackupJob::ReadLog(int exit_code, std::optional<int64_t> log_before,
                                            BackupReport& report, BackupOutcome* outcome) {
  std::vector<std::string> faults;
  const auto log_after = LastWrite(LogPath());
  const bool stale_log = log_after && log_after == log_before;
  const bool unwritten_log = stale_log || (!log_after && exit_code != 0);
  const bool unusable_folder = exit_code == kBackupFolderUnusable;
  ScriptCauses causes;
  if (unusable_folder) {
    report.LogRead({});
    faults.push_back("ATENCIÓN: " + BackupFolderFault(script_.script, folder_));
  } else if (unwritten_log) {
    // A script that could not write its log (a read-only CopiasREC) could not stage its
    // copies there either. A log left there tells of an earlier run, and is not shown as
    // this one's.
    report.LogRead({});
    faults.push_back(
        "ATENCIÓN: " + ScriptFile(script_.script) + " no pudo escribir su registro " +
        script_.log_name + " en la carpeta " + folder_ +
        (stale_log ? "; el que hay allí es de una ejecución anterior y no se muestra" : "") +
        ". Compruebe que se puede escribir en esa carpeta y " + script_.again);
  } else {
    // After a script that failed, a missing or empty log goes unremarked: the failure's own
    // message follows.
    std::vector<std::string> lines;
    library::LineReader reader;
    if (reader.Init(LogPath()) != 0) {
      outcome->log_missing = exit_code == 0;
    } else {
      outcome->log_shown = true;
      std::string line;
      while (reader.GetNextLine(&line, kLineBufferSize) == 0) lines.push_back(line);
      reader.Close();
      outcome->log_empty = lines.empty() && exit_code == 0;
    }
    report.LogRead(lines);
    causes = CausesInLog(script_.direction, ScriptFile(script_.script), script_.again, lines,
                         plan_.copies);
    faults = causes.sentences;
  }
  std::vector<PlannedCopy> unexplained;
  const bool staged_nothing =
      unusable_folder || (unwritten_log && script_.direction == Direction::Backup);
  for (const PlannedCopy& copy : plan_.copies) {
    if (!staged_nothing && !causes.nothing_replaced && !causes.explained[copy.area])
      unexplained.push_back(copy);
  }
  const std::vector<std::string> copy_faults = CopyFaults(unexplained);
  faults.insert(faults.end(), copy_faults.begin(), copy_faults.end());
  if (exit_code != 0 && !unusable_folder) {
    faults.push_back(ScriptFile(script_.script) + " terminó con el código " +
                     std::to_string(exit_code) +
                     (unwritten_log ? "." : "; su registro dice qué no se copió."));
  }
  return faults;
}

// A backup without faults is marked complete and put in place of the previous one. One
// with faults is removed, and the faults end with what became of the previous one.
void BackupJob::Promote(const std::string& date, BackupOutcome* outcome) {
  std::vector<std::string>& faults = outcome->faults;
  std::string detail;
  if (faults.empty() && backups_.MarkComplete(date, &detail) != files::kNoError) {
    faults.push_back("ATENCIÓN: " + detail);
  }
  if (!faults.empty()) {
    backups_.DropStaging();
    faults.push_back(PreviousBackupLine(backups_));
    outcome->heading = script_.unsound_text;
    return;
  }
  if (backups_.RollForward(&detail) != files::kNoError) {
    outcome->heading = "La copia de respaldo está completa en " + backups_.Staging() +
                       ", pero no se pudo poner en lugar de la anterior; se hará antes de la "
                       "próxima copia o restauración:";
    faults.push_back(detail);
  }
}

std::string BackupJob::FinishWithCopiesBeside(SuiteJobTurn& turn, const RestoreLeft& left) {
  QuietFiles quiet;
  CloseOwnRecordFiles();
  std::string failure = quiet.Take(left.waiting);
  if (failure.empty() && !turn.Kept()) failure = turn.LostLine();
  if (!failure.empty()) {
    turn.Release();
    return failure;
  }
  turn.Start();
  failure = app::FinishWithCopiesBeside(left);
  quiet.Release();
  if (!failure.empty()) {
    turn.Release();
    return failure;
  }
  ForgetRestoreTargets();
  turn.Finish();
  return {};
}

void BackupJob::KeepAsLeft(SuiteJobTurn& turn, const RestoreLeft& left) {
  RemoveCopiesBeside(left);
  ForgetRestoreTargets();
  turn.Finish();
}

}  // namespace app
