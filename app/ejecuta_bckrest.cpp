#include "app/ejecuta_bckrest.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/amount_conversion.h"
#include "app/backup_areas.h"
#include "app/backup_set.h"
#include "app/batch_script.h"
#include "app/ejecuta_bckrest_def.h"
#include "app/ejecuta_proceso.h"
#include "app/globals.h"
#include "app/pausa.h"
#include "app/script_causes.h"
#include "app/suite_jobs.h"
#include "platform/files/errors.h"
#include "platform/library/line_reader.h"
#include "platform/library/window_manager.h"
#include "platform/runtime/command.h"
#include "platform/runtime/env.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"
#include "platform/ui/backend.h"

namespace app {
namespace {

using namespace EjecutaBCKRESTControls;

// A line as the reader hands it over: at most 256 characters.
constexpr size_t kLineBufferSize = 257;

// A copy script's exit code when it could not use the backup folder.
constexpr int kBackupFolderUnusable = 2;

// A window opened with request 4 closes as cancelled. Nothing opens it so: its close
// button completes.
constexpr uint8_t kCancellingRequest = 4;

// One of the two jobs: the script's command line, its log, and the list that shows it.
struct Job {
  Direction direction;
  const char* command;
  const char* script;
  const char* log_name;
  // Shown when the log cannot be opened; the two texts differ in their line break and
  // full stop, as the users know them.
  const char* missing_log_text;
  std::vector<std::string> EjecutaBCKRESTLocals::*list;
  // The list's line while the script runs, before ScriptRunningEnd().
  const char* running_text;
  // Heads the message that lists the files that failed the check after the script.
  const char* unsound_text;
  // Ends a sentence that says what to do before the job is tried again.
  const char* again;
};

constexpr Job kBackup = {Direction::Backup,
                         "cmd.exe /c .\\RESBACK.BAT,1",
                         "RESBACK.BAT",
                         "ReconverBCK.log",
                         "No consigo el archivo \"ReconverBCK.log\".\r\nAbortando muestra del log",
                         &EjecutaBCKRESTLocals::backup_list,
                         "La copia de respaldo está en curso",
                         "La copia de respaldo no es confiable:",
                         "repita la copia de respaldo."};
constexpr Job kRestore = {Direction::Restore,
                          "cmd.exe /c .\\RESREST.BAT,1",
                          "RESREST.BAT",
                          "ReconverREST.log",
                          "No consigo el archivo \"ReconverREST.log\"\nAbortando muestra del log",
                          &EjecutaBCKRESTLocals::restore_list,
                          "La restauración está en curso",
                          "La restauración no es confiable:",
                          "repita la restauración."};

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

class EjecutaBCKRESTWindow : public library::ProcedureWindow {
 public:
  EjecutaBCKRESTWindow(EjecutaBCKRESTLocals& loc, ui::Window& window, library::Toolbar& toolbar,
                       library::LineReader& reader)
      : ProcedureWindow("EjecutaBCKREST", window, toolbar, *ErrorManagerGlobal),
        loc_(loc),
        reader_(reader) {}

  int TakeAccepted() override;

 protected:
  void PrepareWindow() override;

 private:
  bool RestoreConfirmed(const std::string& date);
  int RunScript(const Job& job, int level);
  // Shows the log in the job's list; returns its lines whole.
  std::vector<std::string> MuestraLog(const Job& job, bool report_missing_log);
  void Promote(BackupSet& backups, const std::string& date, std::vector<std::string>* faults);
  void ReportFaults(const Job& job, const std::string& heading,
                    const std::vector<std::string>& faults);
  void Calc();

  EjecutaBCKRESTLocals& loc_;
  library::LineReader& reader_;
  std::string log_folder_;
};

void EjecutaBCKRESTWindow::PrepareWindow() {
  loc_.BACKUP = runtime::FitString(BackupHelp(), 2000);
  loc_.RESTORE = runtime::FitString(RestoreHelp(), 2000);
  log_folder_ = runtime::JoinPath(runtime::CurrentFolder(), kBackupFolder);
  AddButtonAction(kCloseButton, REQUEST == kCancellingRequest ? library::kRequestCancelled
                                                              : library::kRequestCompleted);
}

// A restore overwrites the live data of all three areas at once: the user says so first,
// told the date of the backup's completion mark.
bool EjecutaBCKRESTWindow::RestoreConfirmed(const std::string& date) {
  const std::string words = DateWords(date);
  const std::string question =
      "Los datos de las áreas administrativa, contable y de nómina se reemplazarán por la copia de "
      "respaldo de CopiasREC" +
      (words.empty() ? "" : ", " + words) + ".\n¿Desea restaurar la copia?";
  return ui::Message(question, "Confirmar, por favor...", ui::Icon::Exclamation, "&Si|&No", 2) == 1;
}

// A backup that was completed but not yet put in place goes there before either job
// starts (a new backup would remove it half promoted); else the message that refuses the job.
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

// The window waits for the script with the wait cursor. A command processor that cannot
// be started ends the window (Fatal). Nothing runs while a copy to restore is damaged or
// another station has a file open; the files stay held against other stations until the
// script has ended. Then every file the script was to copy must stand whole and sound,
// and the script must end with exit code 0; else the window says the result is not to be
// relied on and names why. A backup sound in every part replaces the previous one; any
// other leaves the previous one as it was, and the window says which one there is.
int EjecutaBCKRESTWindow::RunScript(const Job& job, int level) {
  Update();
  // The suite stays held until the script has ended, and with it every file it copies: a
  // program that dies before leaves its job recorded as unfinished.
  SuiteJobTurn turn;
  const SuiteJobKind kind =
      job.direction == Direction::Backup ? SuiteJobKind::kBackup : SuiteJobKind::kRestore;
  if (const std::string held = turn.Take(kind); !held.empty()) {
    ui::Message(held, "Problema", ui::Icon::Exclamation);
    return level;
  }
  BackupSet backups(log_folder_);
  std::string refusal = RollForwardRefusal(backups);
  CopyPlan plan = PlanCopy(
      job.direction,
      {GLO::RUTADATOS.value(), GLO::RUTADATOSCONTABILIDAD.value(), GLO::RUTADATOSNOMINA.value()},
      log_folder_);
  if (refusal.empty() && job.direction == Direction::Restore)
    refusal = RestoreRefusal(backups, plan);
  if (!refusal.empty()) {
    ui::Message(refusal, "Problema", ui::Icon::Error);
    return level;
  }
  if (job.direction == Direction::Restore && !RestoreConfirmed(*backups.CompleteDate()))
    return level;
  ui::SetCursor(ui::Cursor::Wait);
  if (const std::vector<std::string> damaged = DamageLines(plan.check_before); !damaged.empty()) {
    refusal = "La copia de respaldo está dañada y no se restauró nada:";
    for (const std::string& line : damaged) refusal += "\n" + line;
  }
  QuietFiles quiet;
  if (refusal.empty()) {
    CloseOwnRecordFiles();
    refusal = quiet.Take(plan.quiet);
  }
  if (!refusal.empty()) {
    ui::Message(refusal, "Problema", ui::Icon::Error);
    ui::SetCursor(ui::Cursor::Normal);
    return level;
  }
  MeasureSources(&plan.copies);
  loc_.*job.list = {runtime::FitString(job.running_text + ScriptRunningEnd(), kLogLineWidth)};
  window().Display();
  const std::string date = MarkDate(std::time(nullptr));
  const std::string log_file = runtime::JoinPath(log_folder_, job.log_name);
  const auto log_before = LastWrite(log_file);
  turn.Start();
  const runtime::CommandResult result = runtime::RunCommand(job.command);
  quiet.Release();
  if (result.exit_code == runtime::kCommandNotStarted) {
    turn.Cancel();
    ui::Message(result.error_text, "Problemas");
    ui::SetCursor(ui::Cursor::Normal);
    return library::kLevelFatal;
  }
  // A script that failed for one cause has that cause said once, first, and no line for
  // each file it left uncopied for it.
  std::vector<std::string> faults;
  const auto log_after = LastWrite(log_file);
  const bool stale_log = log_after && log_after == log_before;
  const bool unwritten_log = stale_log || (!log_after && result.exit_code != 0);
  const bool unusable_folder = result.exit_code == kBackupFolderUnusable;
  ScriptCauses causes;
  if (unusable_folder) {
    (loc_.*job.list).clear();
    faults.push_back("ATENCIÓN: " + BackupFolderFault(job.script, log_folder_));
  } else if (unwritten_log) {
    // A script that could not write its log (a read-only CopiasREC) could not stage its
    // copies there either. A log left there tells of an earlier run, and is not shown as
    // this one's.
    (loc_.*job.list).clear();
    faults.push_back(
        "ATENCIÓN: " + ScriptFile(job.script) + " no pudo escribir su registro " + job.log_name +
        " en la carpeta " + log_folder_ +
        (stale_log ? "; el que hay allí es de una ejecución anterior y no se muestra" : "") +
        ". Compruebe que se puede escribir en esa carpeta y " + job.again);
  } else {
    causes = CausesInLog(job.direction, ScriptFile(job.script), job.again,
                         MuestraLog(job, result.exit_code == 0), plan.copies);
    faults = causes.sentences;
  }
  std::vector<PlannedCopy> unexplained;
  const bool staged_nothing =
      unusable_folder || (unwritten_log && job.direction == Direction::Backup);
  for (const PlannedCopy& copy : plan.copies) {
    if (!staged_nothing && !causes.nothing_replaced && !causes.explained[copy.area])
      unexplained.push_back(copy);
  }
  const std::vector<std::string> copy_faults = CopyFaults(unexplained);
  faults.insert(faults.end(), copy_faults.begin(), copy_faults.end());
  if (result.exit_code != 0 && !unusable_folder) {
    faults.push_back(ScriptFile(job.script) + " terminó con el código " +
                     std::to_string(result.exit_code) +
                     (unwritten_log ? "." : "; su registro dice qué no se copió."));
  }
  if (job.direction == Direction::Backup) {
    // Whatever became of it, Promote's box says which backup there is.
    Promote(backups, date, &faults);
    turn.Finish();
    ui::SetCursor(ui::Cursor::Normal);
    return level;
  }
  // A restore changes nothing of the backup: it can be made again. Until one ends whole,
  // the suite's hold keeps every other job from running.
  if (faults.empty()) turn.Finish();
  if (!faults.empty()) faults.push_back(RestoredBackupLine(backups));
  ReportFaults(job, job.unsound_text, faults);
  ui::SetCursor(ui::Cursor::Normal);
  return level;
}

// A backup without faults is marked complete and put in place of the previous one. One
// with faults is removed, and the box says what became of the previous one.
void EjecutaBCKRESTWindow::Promote(BackupSet& backups, const std::string& date,
                                   std::vector<std::string>* faults) {
  std::string detail;
  if (faults->empty() && backups.MarkComplete(date, &detail) != files::kNoError) {
    faults->push_back("ATENCIÓN: " + detail);
  }
  if (!faults->empty()) {
    backups.DropStaging();
    faults->push_back(PreviousBackupLine(backups));
    ReportFaults(kBackup, kBackup.unsound_text, *faults);
    return;
  }
  if (backups.RollForward(&detail) != files::kNoError) {
    ReportFaults(
        kBackup,
        "La copia de respaldo está completa en " + backups.Staging() +
            ", pero no se pudo poner en lugar de la anterior; se hará antes de la próxima copia o "
            "restauración:",
        {detail});
  }
}

// Every fault gets a line below the log's, and the box says what they mean under
// `heading`.
void EjecutaBCKRESTWindow::ReportFaults(const Job& job, const std::string& heading,
                                        const std::vector<std::string>& faults) {
  if (faults.empty()) return;
  std::vector<std::string>& list = loc_.*job.list;
  std::string text = heading;
  for (const std::string& line : faults) {
    list.push_back(runtime::FitString(line, kLogLineWidth));
    text += "\n" + line;
  }
  window().Display();
  ui::Message(text, "Problema", ui::Icon::Error);
}

// MuestraLogCopia and MuestraLogRestaura: the list shows exactly the lines of the log
// as it is now. The log's name is not cut to a fixed length, so that a program folder
// with a long path still shows its logs. After a script that failed, a missing or empty
// log goes unremarked: the failure's own message follows.
std::vector<std::string> EjecutaBCKRESTWindow::MuestraLog(const Job& job, bool report_missing_log) {
  const std::string log_file = runtime::JoinPath(log_folder_, job.log_name);
  std::vector<std::string>& list = loc_.*job.list;
  list.clear();
  window().Display();
  std::vector<std::string> lines;
  if (reader_.Init(log_file) != 0) {
    if (report_missing_log) ui::Message(job.missing_log_text, "Problema", ui::Icon::Error);
    return lines;
  }
  std::string line;
  while (reader_.GetNextLine(&line, kLineBufferSize) == 0) {
    list.push_back(runtime::FitString(line, kLogLineWidth));
    lines.push_back(line);
  }
  reader_.Close();
  Pausa(1);
  if (list.empty() && report_missing_log)
    ui::Message("No conseguí registros en: " + log_file, "CUENTA");
  window().Display();
  return lines;
}

// The typed amount goes through the amount conversion as the conversion run hands it a
// field: the text of its double value.
void EjecutaBCKRESTWindow::Calc() {
  Update();
  const std::string converted =
      ConvierteMonto(runtime::RealToText(loc_.MONTOX.ToDouble()), GLO::FACTORC);
  // "Error" stays "Error" rather than showing as an amount of zero.
  const auto value = runtime::Decimal::Parse(converted);
  loc_.MONTOS = runtime::FitString(value ? runtime::FormatNumber(*value, "n-15.2") : converted, 20);
  window().Display();
}

int EjecutaBCKRESTWindow::TakeAccepted() {
  const int level = WindowManager::TakeAccepted();
  switch (window().Accepted()) {
    case kBackupButton: return RunScript(kBackup, level);
    case kRestoreButton: return RunScript(kRestore, level);
    case kConversionButton:
      Update();
      EjecutaProceso();
      Reset(false);
      break;
    case kCalcButton: Calc(); break;
    default: break;
  }
  return level;
}

}  // namespace

void EjecutaBCKREST() {
  EjecutaBCKRESTLocals loc;
  ui::Window window(EjecutaBCKRESTDescription(loc));
  library::Toolbar toolbar;
  library::LineReader reader;
  EjecutaBCKRESTWindow manager(loc, window, toolbar, reader);
  library::ThreadWindowGlobals().ResponseGlobal = manager.Run();
}

}  // namespace app
