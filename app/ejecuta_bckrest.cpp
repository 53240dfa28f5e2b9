#include "app/ejecuta_bckrest.h"

#include <string>
#include <vector>

#include "app/amount_conversion.h"
#include "app/backup_job.h"
#include "app/batch_script.h"
#include "app/ejecuta_bckrest_def.h"
#include "app/ejecuta_proceso.h"
#include "app/globals.h"
#include "app/pausa.h"
#include "platform/library/window_manager.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"
#include "platform/ui/backend.h"

namespace app {
namespace {

using namespace EjecutaBCKRESTControls;

// A window opened with request 4 closes as cancelled. Nothing opens it so: its close
// button completes.
constexpr uint8_t kCancellingRequest = 4;

// One of the two jobs as the window shows it: its script, and the list that shows its log.
struct Job {
  const BackupScript& script;
  // Shown when the log cannot be opened; the two texts differ in their line break and
  // full stop, as the users know them.
  const char* missing_log_text;
  std::vector<std::string> EjecutaBCKRESTLocals::*list;
  // The list's line while the script runs, before ScriptRunningEnd().
  const char* running_text;
};

const Job kBackup = {kBackupScript,
                     "No consigo el archivo \"ReconverBCK.log\".\r\nAbortando muestra del log",
                     &EjecutaBCKRESTLocals::backup_list, "La copia de respaldo está en curso"};
const Job kRestore = {kRestoreScript,
                      "No consigo el archivo \"ReconverREST.log\"\nAbortando muestra del log",
                      &EjecutaBCKRESTLocals::restore_list, "La restauración está en curso"};

// The window's side of a job: its list, drawn when the job says.
class JobOnWindow : public BackupReport {
 public:
  JobOnWindow(const Job& job, EjecutaBCKRESTLocals& loc, ui::Window& window)
      : job_(job), loc_(loc), window_(window) {}

  void Running() override {
    loc_.*job_.list = {runtime::FitString(job_.running_text + ScriptRunningEnd(), kLogLineWidth)};
    window_.Display();
  }
  // MuestraLogCopia and MuestraLogRestaura: the list shows exactly the lines of the log as
  // it is now. The log's name is not cut to a fixed length, so that a program folder with
  // a long path still shows its logs.
  void LogRead(const std::vector<std::string>& lines) override {
    std::vector<std::string>& list = loc_.*job_.list;
    list.clear();
    for (const std::string& line : lines) list.push_back(runtime::FitString(line, kLogLineWidth));
    window_.Display();
  }

 private:
  const Job& job_;
  EjecutaBCKRESTLocals& loc_;
  ui::Window& window_;
};

class EjecutaBCKRESTWindow : public library::ProcedureWindow {
 public:
  EjecutaBCKRESTWindow(EjecutaBCKRESTLocals& loc, ui::Window& window, library::Toolbar& toolbar)
      : ProcedureWindow("EjecutaBCKREST", window, toolbar, *ErrorManagerGlobal), loc_(loc) {}

  int TakeAccepted() override;

 protected:
  void PrepareWindow() override;

 private:
  bool RestoreConfirmed(const std::string& date);
  int RunScript(const Job& job, int level);
  void OfferWayOn(BackupJob& work, SuiteJobTurn& turn, const std::string& refusal);
  void ReportFaults(const Job& job, const std::string& heading,
                    const std::vector<std::string>& faults);
  void Calc();

  EjecutaBCKRESTLocals& loc_;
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

// The job under the suite's hold, with the wait cursor while it works; a command processor
// that cannot be started ends the window (Fatal). Every box comes once the job has ended
// and the hold is free.
int EjecutaBCKRESTWindow::RunScript(const Job& job, int level) {
  Update();
  SuiteJobTurn turn;
  const bool restore = job.script.direction == Direction::Restore;
  if (const std::string held = turn.Take(restore ? SuiteJobKind::kRestore : SuiteJobKind::kBackup);
      !held.empty()) {
    ui::Message(held, "Problema", ui::Icon::Exclamation);
    return level;
  }
  BackupJob work(
      job.script,
      {GLO::RUTADATOS.value(), GLO::RUTADATOSCONTABILIDAD.value(), GLO::RUTADATOSNOMINA.value()},
      log_folder_);
  std::string refusal;
  {
    ui::WaitCursor wait;
    refusal = work.Prepare();
  }
  if (!refusal.empty() && restore && turn.AfterUnfinishedRestore()) {
    OfferWayOn(work, turn, refusal);
    return level;
  }
  if (!refusal.empty()) {
    turn.Release();
    ui::Message(refusal, "Problema", ui::Icon::Error);
    return level;
  }
  if (restore && !RestoreConfirmed(work.BackupDate())) return level;
  BackupOutcome outcome;
  {
    ui::WaitCursor wait;
    JobOnWindow shown(job, loc_, window());
    outcome = work.Run(turn, shown);
  }
  if (outcome.not_started) {
    ui::Message(*outcome.not_started, "Problemas");
    return library::kLevelFatal;
  }
  if (!outcome.refusal.empty()) {
    ui::Message(outcome.refusal, "Problema", ui::Icon::Error);
    return level;
  }
  // After a script that failed, a missing or empty log goes unremarked: the failure's own
  // message follows.
  if (outcome.log_missing) ui::Message(job.missing_log_text, "Problema", ui::Icon::Error);
  if (outcome.log_shown) {
    Pausa(1);
    if (outcome.log_empty) ui::Message("No conseguí registros en: " + work.LogPath(), "CUENTA");
    window().Display();
  }
  ReportFaults(job, outcome.heading, outcome.faults);
  return level;
}

// A restore cut short after it replaced some files, when no restore can run now: the copies
// it left beside the data finish it, when every one is whole; else the files may stay as
// they are, once the person has been told which are restored and which are not.
void EjecutaBCKRESTWindow::OfferWayOn(BackupJob& work, SuiteJobTurn& turn,
                                      const std::string& refusal) {
  const RestoreLeft left = ReadRestoreLeft();
  const std::string mix =
      left.known ? "reemplazó " + ReplacedWords(left) + ", y los demás quedaron como estaban"
                 : "no se sabe qué archivos de datos reemplazó";
  const std::string told = "La restauración anterior no terminó: " + mix +
                           ". No se puede restaurar otra vez:\n" + refusal + "\n";
  bool ready = false;
  {
    ui::WaitCursor wait;
    ready = left.known && CopiesBesideReady(left);
  }
  if (ready) {
    if (ui::Message(told + "Junto a cada archivo que no se reemplazó quedó su copia completa "
                           "(su nombre seguido de .rest). ¿Desea terminar la restauración con esas "
                           "copias?",
                    "Confirmar, por favor...", ui::Icon::Exclamation, "&Si|&No", 2) != 1)
      return;
    std::string failure;
    {
      ui::WaitCursor wait;
      failure = work.FinishWithCopiesBeside(turn, left);
    }
    if (!failure.empty()) {
      ui::Message("La restauración no se pudo terminar:\n" + failure, "Problema", ui::Icon::Error);
    } else {
      ui::Message("La restauración quedó completa con las copias que había junto a los datos.",
                  "Información");
    }
    return;
  }
  if (ui::Message(told +
                      "Tampoco quedó junto a los datos una copia completa de cada archivo que "
                      "falta. Puede poner en CopiasREC una copia de respaldo completa y restaurar "
                      "otra vez, o dejar los datos como están ahora. ¿Desea dejar los datos así?",
                  "Confirmar, por favor...", ui::Icon::Exclamation, "&Si|&No", 2) != 1)
    return;
  work.KeepAsLeft(turn, left);
  ui::Message(
      "Los datos quedaron como los dejó la restauración que no terminó; ya se puede copiar, "
      "restaurar y convertir. Revise los datos antes de convertirlos.",
      "Información");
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
  EjecutaBCKRESTWindow manager(loc, window, toolbar);
  library::ThreadWindowGlobals().ResponseGlobal = manager.Run();
}

}  // namespace app
