#include "app/ejecuta_proceso.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/conversion_progress.h"
#include "app/conversion_run.h"
#include "app/ejecuta_proceso_def.h"
#include "app/globals.h"
#include "app/parameters_record.h"
#include "app/suite_jobs.h"
#include "platform/library/window_manager.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

using namespace EjecutaProcesoControls;

constexpr size_t kLogLineSize = 210;
constexpr size_t kStatusSize = 200;

using Locals = EjecutaProcesoLocals;

// The window's side of a run: the log list and the status line, cut to their widths, and
// the window drawn when the run says, with the event loop's turn after every record.
class RunOnWindow : public ConversionReport {
 public:
  RunOnWindow(Locals& loc, ui::Window& window, const SuiteJobTurn& turn)
      : loc_(loc), window_(window), turn_(turn) {}

  void Log(std::string_view line) override {
    loc_.log.emplace_back(runtime::Left(line, kLogLineSize));
  }
  void Status(std::string_view line) override { loc_.MENSABASE = runtime::Left(line, kStatusSize); }
  void Show() override { window_.Display(); }
  void ShowStatus() override { window_.Display(kStatusLine); }
  void RecordDone() override { ui::Yield(); }
  std::string StopReason() override {
    if (turn_.Kept()) return {};
    return turn_.LostLine() +
           " Ejecute el proceso otra vez cuando ninguna otra estación trabaje con los datos: "
           "convertirá solo los registros que falten.";
  }

 private:
  Locals& loc_;
  ui::Window& window_;
  const SuiteJobTurn& turn_;
};

class EjecutaProcesoWindow : public library::ProcedureWindow {
 public:
  EjecutaProcesoWindow(Locals& loc, ui::Window& window, library::Toolbar& toolbar,
                       library::ErrorManager& errors)
      : ProcedureWindow("EjecutaProceso", window, toolbar, errors), loc_(loc) {}

  int TakeAccepted() override {
    const int level = ProcedureWindow::TakeAccepted();
    switch (window().Accepted()) {
      case kRunButton: {
        Update();
        // The suite stays held from the first question to the run's end: the progress read
        // for the questions must still be the files' when the run writes.
        SuiteJobTurn turn;
        if (const std::string refusal = turn.Take(SuiteJobKind::kConversion); !refusal.empty()) {
          ui::Message(refusal, "Problema", ui::Icon::Exclamation);
          break;
        }
        std::optional<RunKind> kind = Confirmed();
        if (!kind) break;
        turn.Start();
        const RunOutcome outcome = ProcesaConversion(*kind, turn);
        // What a run left undone, its files say: the hold goes before the box that waits.
        turn.Finish();
        FinDelProceso(outcome);
        break;
      }
      case kCloseButton:
        Update();
        window().Post(ui::event::CloseWindow);
        break;
    }
    return level;
  }

 protected:
  void WindowOpened() override { window().Unhide(kRunButton); }

 private:
  // The run the person asks for, nothing when they decline. A pass the files show
  // unfinished (a table not walked to its end, records left unconverted, or the parameters
  // not written) is offered for continuing, before anything is written; the question on
  // converted data stays for a suite whose last pass converted everything.
  static std::optional<RunKind> Confirmed() {
    if (ui::Message("¿Desea ejecutar este proceso?", "Confirmar, por favor...", ui::Icon::Question,
                    "&Si|&No", 2) != 1) {
      return std::nullopt;
    }
    const SuiteProgress progress = ReadSuiteProgress();
    const bool converted = HoldsNewCurrency(GLO::FACTORC);
    if (!progress.pass.empty() && !(progress.tables_complete && converted)) {
      std::string question = "La conversión anterior no terminó: comenzó el " +
                             PassStartText(progress.pass) + " y convirtió " +
                             std::to_string(progress.converted) + " registros.\n";
      for (const std::string& line : progress.unfinished) question += line + "\n";
      if (!converted) {
        question += "parámetros (" + ParametersFileName() + "): aún no tienen " +
                    NewCurrencyText(GLO::FACTORC) + "\n";
      }
      question +=
          "¿Desea continuarla? Solo se convertirán los registros que aún no se convirtieron.";
      if (ui::Message(question, "Confirmar, por favor...", ui::Icon::Exclamation, "&Si|&No", 1) !=
          1) {
        return std::nullopt;
      }
      return RunKind{progress.pass, progress.replaces, true};
    }
    if (converted &&
        ui::Message("Los datos parecen convertidos ya: los parámetros tienen " +
                        NewCurrencyText(GLO::FACTORC) +
                        ". Si se convierten otra vez, todos los montos se dividirán de nuevo. "
                        "¿Desea convertirlos otra vez?",
                    "Confirmar, por favor...", ui::Icon::Exclamation, "&Si|&No", 2) != 1) {
      return std::nullopt;
    }
    return RunKind{NewPass(), progress.pass, false};
  }

  // The run under the wait cursor, on an empty log list; its end hides the run button, so
  // that one opening of the window runs once.
  RunOutcome ProcesaConversion(const RunKind& kind, const SuiteJobTurn& turn) {
    loc_.log.clear();
    RunOutcome outcome;
    {
      ui::WaitCursor wait;
      RunOnWindow shown(loc_, window(), turn);
      outcome = EjecutaReconversion(kind, GLO::FACTORC, shown);
    }
    window().Hide(kRunButton);
    return outcome;
  }

  // The box that closes the run.
  static void FinDelProceso(const RunOutcome& outcome) {
    if (outcome.whole) {
      ui::Message("Fin del proceso", "Información");
    } else {
      ui::Message(outcome.undone, "Proceso incompleto", ui::Icon::Exclamation);
    }
  }

  Locals& loc_;
};

}  // namespace

void EjecutaProceso() {
  Locals loc;
  ui::Window window(EjecutaProcesoDescription(loc));
  library::Toolbar toolbar;
  EjecutaProcesoWindow manager(loc, window, toolbar, *ErrorManagerGlobal);
  library::ThreadWindowGlobals().ResponseGlobal = manager.Run();
}

}  // namespace app
