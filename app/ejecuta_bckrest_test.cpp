// The backup window, headless, in a program folder laid out by the install step inside a
// suite of its own: the restore's question, the lists that show the scripts' logs and the
// faults below them, the boxes that end a job, the wait cursor, the help texts and the
// amount test. What the jobs themselves copy and check is tested in backup_job_test.cpp.
#include "app/ejecuta_bckrest.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/backup_set.h"
#include "app/batch_script.h"
#include "app/ejecuta_bckrest_def.h"
#include "app/globals.h"
#include "app/suite_jobs.h"
#include "app/testing/jobs_fixture.h"
#include "platform/files/test_process.h"
#include "platform/library/window_manager.h"
#include "platform/runtime/command.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/test_support.h"
#include "platform/runtime/text.h"
#include "platform/ui/headless/headless_backend.h"

namespace app {
namespace {

using namespace app::test;

constexpr const char* kModule = "Dinarvex$Dinvx003";
// How the boxes tell the date of the test's complete backup (kMarkDate).
constexpr const char* kPreviousBackupLine =
    "La copia de respaldo anterior, del 05/03/2026 a las 14:07, sigue completa en CopiasREC.";
constexpr const char* kRestoredBackupLine =
    "La copia de respaldo, del 05/03/2026 a las 14:07, sigue completa en CopiasREC: puede restaurarla de nuevo.";

// A list row as the window keeps it: a STRING(120).
std::string Row(std::string_view line) { return runtime::FitString(line, kLogLineWidth); }

// The suite of BackupFolders; each test runs the window in its program folder.
class BackupWindow : public BackupFolders {
 protected:
  // A backup that must go well.
  void Backup() {
    const JobEnd end = RunJob(kBackupScript);
    ASSERT_EQ(end.refusal + end.Told(), "");
  }

  // The log's lines as the list shows them.
  std::vector<std::string> Rows(const char* log) const {
    std::vector<std::string> rows;
    for (const std::string& line : LogLines(log)) rows.push_back(Row(line));
    return rows;
  }

  const ui::ShownWindow& Shown() const {
    const ui::ShownWindow* shown = screen_.Shown(kModule);
    EXPECT_NE(shown, nullptr);
    return *shown;
  }
  std::vector<std::string> ListRows(const char* list) const { return Shown().Control(list).rows; }

  ui::HeadlessBackend screen_;
};

// Each job's list shows exactly the lines of its script's log, under the wait cursor from
// the start of the script until its log is in the list; the script of a person's actions
// run out, the window closed by its close box, as cancelled.
TEST_F(BackupWindow, ListShowsTheLogUnderTheWaitCursorAndTheWindowClosesCancelled) {
  ASSERT_NO_FATAL_FAILURE(Backup());
  screen_.Click("?BTN_COPIAR");
  Press(screen_, "?BTN_RESTAURAR");
  EjecutaBCKREST();

  EXPECT_TRUE(screen_.errors().empty()) << screen_.errors()[0];
  ASSERT_EQ(screen_.messages().size(), 1u);  // the restore's question
  const std::vector<std::string> backup = Rows("ReconverBCK.log");
  EXPECT_EQ(backup.size(), 12u);
  EXPECT_EQ(ListRows("?LIST1"), backup);
  const std::vector<std::string> restore = Rows("ReconverREST.log");
  EXPECT_EQ(restore.size(), 12u);
  EXPECT_EQ(ListRows("?LIST2"), restore);
  EXPECT_EQ(screen_.cursors().front(), ui::Cursor::Wait);
  EXPECT_EQ(screen_.cursors().back(), ui::Cursor::Normal);
  EXPECT_EQ(library::ThreadWindowGlobals().ResponseGlobal, library::kRequestCancelled);
}

// The restore names what it replaces and the date in the backup's completion mark, and
// runs only on "Si".
TEST_F(BackupWindow, RestoreAsksFirstAndNoLeavesEverythingAsItWas) {
  const std::string question_start =
      "Los datos de las áreas administrativa, contable y de nómina se reemplazarán por la copia de "
      "respaldo de CopiasREC";
  const std::string question_end = ".\n¿Desea restaurar la copia?";
  Backup();
  WriteWholeFile(Mark(), std::string(kMarkDate) + "\r\n");
  fs::remove(Log("ReconverBCK.log"));  // the date is not the log's
  const std::string data = ReadWholeFile(parame_);
  {
    ui::HeadlessBackend screen;
    screen.Click("?BTN_RESTAURAR").Answer("No");
    EjecutaBCKREST();
    ASSERT_EQ(screen.messages().size(), 1u);
    const ui::ShownMessage& shown = screen.messages()[0];
    EXPECT_EQ(shown.box.text, question_start + ", del 05/03/2026 a las 14:07" + question_end);
    EXPECT_EQ(shown.box.caption, "Confirmar, por favor...");
    EXPECT_EQ(shown.box.icon, ui::Icon::Exclamation);
    EXPECT_EQ(shown.box.buttons, (std::vector<std::string>{"&Si", "&No"}));
    EXPECT_EQ(shown.box.default_button, 2);
    // The wait cursor while the copies are checked before the question, not after it.
    EXPECT_EQ(screen.cursors(), (std::vector<ui::Cursor>{ui::Cursor::Wait, ui::Cursor::Normal}));
  }
  // A mark whose date cannot be read: no date.
  WriteWholeFile(Mark(), "");
  ui::HeadlessBackend screen;
  screen.Click("?BTN_RESTAURAR");  // and the box is left to its default
  EjecutaBCKREST();
  ASSERT_EQ(screen.messages().size(), 1u);
  EXPECT_EQ(screen.messages()[0].box.text, question_start + question_end);
  EXPECT_NE(screen.messages()[0].answer, 1);
  EXPECT_FALSE(fs::exists(Log("ReconverREST.log")));
  EXPECT_TRUE(screen.Shown(kModule)->Control("?LIST2").rows.empty());
  EXPECT_EQ(ReadWholeFile(parame_), data);
}

// Each job with its own script, log, list and message for a missing log.
struct Job {
  const char* button;
  const char* script;
  const char* log;
  const char* list;
  const char* other_list;
  const char* missing_text;
};

const Job kJobs[] = {
    {"?BTN_COPIAR", "RESBACK.sh", "ReconverBCK.log", "?LIST1", "?LIST2",
     "No consigo el archivo \"ReconverBCK.log\".\r\nAbortando muestra del log"},
    {"?BTN_RESTAURAR", "RESREST.sh", "ReconverREST.log", "?LIST2", "?LIST1",
     "No consigo el archivo \"ReconverREST.log\"\nAbortando muestra del log"},
};

TEST_F(BackupWindow, LongLinesAreCutToTheListsWidth) {
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.button);
    const std::string accented = runtime::Utf8ToCp1252(std::string(115, 'n') + "ñandú");
    WriteWholeFile(Log(job.log), std::string(300, 'x') + "\r\n" + std::string(150, 'y') + "\r\n" +
                                     accented + "\xE1\xE9\r\n" + "/datos/n\xC3\xB3mina/A.VQF\r\n");
    StandIn(job.script, std::string("touch CopiasREC/") + job.log + "\n");
    ui::HeadlessBackend screen;
    Press(screen, job.button);
    EjecutaBCKREST();
    const ui::ShownWindow* shown = screen.Shown(kModule);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(
        shown->Control(job.list).rows,
        (std::vector<std::string>{std::string(120, 'x'), std::string(120, 'y'),
                                  std::string(115, 'n') + "ñandú", Row("/datos/nómina/A.VQF")}));
    EXPECT_TRUE(shown->Control(job.other_list).rows.empty());
    EXPECT_TRUE(Reports(screen).empty());
  }
}

// A job whose result is not sound: the list shows the log, with a line for each fault
// below it, and the box says the faults under their heading.
TEST_F(BackupWindow, FailedScriptShowsItsLogAndSaysWhyTheResultIsNotSound) {
  ASSERT_NO_FATAL_FAILURE(Backup());
  WriteWholeFile(Mark(), std::string(kMarkDate) + "\r\n");
  fs::rename(areas_[1], suite_ / "aparte");
  screen_.Click("?BTN_COPIAR");
  EjecutaBCKREST();
  fs::rename(suite_ / "aparte", areas_[1]);
  const std::vector<std::string> faults = {
      "ATENCIÓN: No existe la carpeta de datos " + areas_[1].string() +
          " del área contable, que nombra la clave RutaDatosContabilidad de Sorvane.ini, y "
          "RESBACK.sh no copió esa área. Corrija la clave o devuelva la carpeta a su lugar, y "
          "repita la copia de respaldo.",
      "RESBACK.sh terminó con el código 1; su registro dice qué no se copió.", kPreviousBackupLine};
  std::vector<std::string> rows = Rows("ReconverBCK.log");
  ASSERT_EQ(rows.size(), 12u);
  std::string text = "La copia de respaldo no es confiable:";
  for (const std::string& fault : faults) {
    rows.push_back(Row(fault));
    text += "\n" + fault;
  }
  EXPECT_EQ(ListRows("?LIST1"), rows);
  ASSERT_EQ(Reports(screen_).size(), 1u);
  EXPECT_EQ(Reports(screen_)[0].text, text);
  EXPECT_EQ(Reports(screen_)[0].caption, "Problema");
  EXPECT_EQ(Reports(screen_)[0].icon, ui::Icon::Error);
}

TEST_F(BackupWindow, MissingLogEmptiesTheListAndSaysSo) {
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.button);
    // A log is shown first; the next run leaves none.
    const std::string log = std::string("CopiasREC/") + job.log;
    StandIn(job.script, "if [ -e vez ]; then rm -f " + log + " vez; exit 0; fi\n: > vez\n" +
                            "printf 'linea\\r\\n' > " + log + "\n");
    ui::HeadlessBackend screen;
    Press(screen, job.button);
    Press(screen, job.button);
    EjecutaBCKREST();
    const ui::ShownWindow* shown = screen.Shown(kModule);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Control(job.list).rows.empty());
    ASSERT_EQ(Reports(screen).size(), 1u);
    const ui::MessageBox box = Reports(screen)[0];
    EXPECT_EQ(box.text, job.missing_text);
    EXPECT_EQ(box.caption, "Problema");
    EXPECT_EQ(box.icon, ui::Icon::Error);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"&Aceptar"});
  }
}

// A script that ends without writing its log, as one does in a read-only backup folder,
// leaves the log of the run before: the list does not show it as this run's, and the box
// says so.
TEST_F(BackupWindow, LogTheScriptDidNotWriteIsNotShownAsItsOwn) {
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.button);
    WriteWholeFile(Log(job.log), "de la vez anterior\r\n");
    StandIn(job.script, "exit 1\n");
    ui::HeadlessBackend screen;
    Press(screen, job.button);
    EjecutaBCKREST();
    const bool backup = std::string_view(job.button) == "?BTN_COPIAR";
    const std::vector<std::string> faults = {
        "ATENCIÓN: " + std::string(job.script) + " no pudo escribir su registro " + job.log +
            " en la carpeta " + (program_ / "CopiasREC").string() +
            "; el que hay allí es de una ejecución anterior y no se muestra. Compruebe que se puede escribir en "
            "esa carpeta y " +
            (backup ? "repita la copia de respaldo." : "repita la restauración."),
        std::string(job.script) + " terminó con el código 1.",
        backup ? kPreviousBackupLine : kRestoredBackupLine};
    EXPECT_EQ(screen.Shown(kModule)->Control(job.list).rows,
              (std::vector<std::string>{Row(faults[0]), Row(faults[1]), Row(faults[2])}));
    ASSERT_EQ(Reports(screen).size(), 1u);
    const char* unsound =
        backup ? "La copia de respaldo no es confiable:" : "La restauración no es confiable:";
    EXPECT_EQ(Reports(screen)[0].text,
              std::string(unsound) + "\n" + faults[0] + "\n" + faults[1] + "\n" + faults[2]);
  }
}

TEST_F(BackupWindow, EmptyLogSaysWhereNothingWasFound) {
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.button);
    StandIn(job.script, std::string(": > CopiasREC/") + job.log + "\n");
    ui::HeadlessBackend screen;
    Press(screen, job.button);
    EjecutaBCKREST();
    ASSERT_EQ(Reports(screen).size(), 1u);
    const ui::MessageBox box = Reports(screen)[0];
    // The full name, longer than 120 characters here, is neither cut nor missed.
    EXPECT_EQ(box.text, "No conseguí registros en: " + Log(job.log).string());
    EXPECT_GT(Log(job.log).string().size(), 120u);
    EXPECT_EQ(box.caption, "CUENTA");
    EXPECT_EQ(box.icon, ui::Icon::None);
    EXPECT_TRUE(screen.Shown(kModule)->Control(job.list).rows.empty());
  }
}

TEST_F(BackupWindow, CommandProcessorThatCannotStartClosesTheWindowCancelled) {
  Backup();
  const fs::path no_shell = suite_ / "sin_sh";
  fs::create_directories(no_shell);
  setenv("PATH", no_shell.c_str(), 1);
  screen_.Click("?BTN_RESTAURAR").Answer("Si").Click("?BTN_COPIAR");
  EjecutaBCKREST();
  ASSERT_EQ(Reports(screen_).size(), 1u);
  const ui::MessageBox box = Reports(screen_)[0];
  EXPECT_EQ(box.text, runtime::RunCommand("cmd.exe /c .\\RESREST.BAT,1").error_text);
  EXPECT_FALSE(box.text.empty());
  EXPECT_EQ(box.caption, "Problemas");
  EXPECT_EQ(box.icon, ui::Icon::None);
  EXPECT_EQ(box.buttons, std::vector<std::string>{"&Aceptar"});
  // The window closed at once: the second click was never played.
  EXPECT_FALSE(screen_.ScriptDone());
  EXPECT_FALSE(Shown().open);
  EXPECT_EQ(library::ThreadWindowGlobals().ResponseGlobal, library::kRequestCancelled);
  EXPECT_EQ(screen_.cursors(), (std::vector<ui::Cursor>{ui::Cursor::Wait, ui::Cursor::Normal,
                                                        ui::Cursor::Wait, ui::Cursor::Normal}));
  // The list still says what was to run.
  EXPECT_EQ(Shown().Control("?LIST2").rows,
            std::vector<std::string>{Row("La restauración está en curso.")});
}

// Another station writes the file while the user asks for a copy: the box names the file,
// and the list stays empty.
TEST_F(BackupWindow, FileThatAnotherStationWritesIsNamedInABox) {
  Writer writer(parame_);
  screen_.Click("?BTN_COPIAR");
  EjecutaBCKREST();
  ASSERT_EQ(Reports(screen_).size(), 1u);
  const ui::MessageBox box = Reports(screen_)[0];
  EXPECT_EQ(box.text, "El archivo " + parame_.string() +
                          " está abierto en otra estación.\nCierre los programas del sistema "
                          "en todas las estaciones y vuelva a intentarlo.");
  EXPECT_EQ(box.caption, "Problema");
  EXPECT_EQ(box.icon, ui::Icon::Error);
  EXPECT_TRUE(ListRows("?LIST1").empty());
}

// The suite's hold: while another station converts, neither script runs; a restore whose
// holder died is named at start-up and keeps every job but a restore from running until
// a restore ends whole.
TEST_F(BackupWindow, AnotherStationsJobOrARestoreLeftUnfinishedKeepsTheScriptsFromRunning) {
  screen_.Click("?BTN_COPIAR");
  EjecutaBCKREST();
  ASSERT_TRUE(Reports(screen_).empty());
  fs::remove(Log("ReconverBCK.log"));
  const auto told = [](const char* button) {
    ui::HeadlessBackend screen;
    screen.Click(button);
    EjecutaBCKREST();
    EXPECT_EQ(screen.messages().size(), 1u);
    return screen.messages().empty() ? ui::MessageBox{} : screen.messages()[0].box;
  };
  {
    files::test::TestProcess converting(FILES_TEST_HELPER,
                                        {"suite-hold", SuiteHoldPath(), "conversión"});
    ASSERT_EQ(converting.ReadLine(), "held");
    for (const Job& job : kJobs) {
      SCOPED_TRACE(job.button);
      const ui::MessageBox box = told(job.button);
      EXPECT_EQ(
          box.text,
          "Se está ejecutando una conversión en la estación otra, desde el 12/12/2026 a las 07:05AM.\n"
          "Mientras tanto ninguna estación puede convertir, copiar ni restaurar los datos: espere a que "
          "termine y vuelva a intentarlo.");
      EXPECT_EQ(box.caption, "Problema");
      EXPECT_FALSE(fs::exists(Log(job.log)));
    }
    EXPECT_EQ(UnfinishedJobNotice(), "");  // the conversion still runs
  }
  {
    files::test::TestProcess restoring(FILES_TEST_HELPER,
                                       {"suite-hold", SuiteHoldPath(), "restauración"});
    ASSERT_EQ(restoring.ReadLine(), "held");
    restoring.Kill();
  }
  const std::string unfinished =
      "La restauración que comenzó el 12/12/2026 a las 07:05AM en la estación otra no terminó: los datos pueden "
      "estar en parte restaurados y en parte no. Repita la restauración antes de cualquier otra cosa; si la copia "
      "de respaldo de CopiasREC ya no sirve, la restauración le ofrecerá cómo terminar.";
  EXPECT_EQ(UnfinishedJobNotice(), unfinished);
  EXPECT_EQ(told("?BTN_COPIAR").text, unfinished);
  EXPECT_FALSE(fs::exists(Log("ReconverBCK.log")));
  SuiteJobTurn conversion;
  EXPECT_EQ(conversion.Take(SuiteJobKind::kConversion), unfinished);

  ui::HeadlessBackend screen;
  Press(screen, "?BTN_RESTAURAR");
  screen.Click("?BTN_COPIAR");
  EjecutaBCKREST();
  EXPECT_TRUE(Reports(screen).empty()) << Reports(screen)[0].text;
  EXPECT_TRUE(fs::exists(Log("ReconverBCK.log")));
  EXPECT_EQ(UnfinishedJobNotice(), "");
}

// The help beside each button names the script that runs here, its log and the backup's
// folders, and each of them is there after the script has run.
TEST_F(BackupWindow, OpensWithHelpTextsThatNameTheRealFilesAndClosesCompleted) {
  screen_.Click("?CLOSE");
  EjecutaBCKREST();
  EXPECT_TRUE(screen_.errors().empty());
  const ui::ShownWindow& shown = Shown();
  EXPECT_EQ(shown.controls.size(), 17u);
  EXPECT_EQ(runtime::Clip(shown.Control("?LOC:BACKUP").text), BackupHelp());
  EXPECT_EQ(runtime::Clip(shown.Control("?LOC:RESTORE").text), RestoreHelp());
  EXPECT_EQ(library::ThreadWindowGlobals().ResponseGlobal, library::kRequestCompleted);

  ASSERT_EQ(runtime::RunCommand("cmd.exe /c .\\RESBACK.BAT,1").exit_code, 0);
  ASSERT_EQ(runtime::RunCommand("cmd.exe /c .\\RESREST.BAT,1").exit_code, 0);
  const struct {
    std::string help;
    std::vector<fs::path> files;
  } helps[] = {
      {BackupHelp(),
       {ScriptFile("RESBACK.BAT"), "CopiasREC/ReconverBCK.log", "CopiasREC/Dadm",
        "CopiasREC/DCon01", "CopiasREC/DNom"}},
      {RestoreHelp(),
       {ScriptFile("RESREST.BAT"), "CopiasREC/ReconverREST.log", "CopiasREC/Dadm",
        "CopiasREC/DCon01", "CopiasREC/DNom"}},
  };
  for (const auto& h : helps) {
    for (const fs::path& file : h.files) {
      EXPECT_NE(h.help.find(file.filename().string()), std::string::npos) << file;
      EXPECT_TRUE(fs::exists(program_ / file)) << file;
    }
  }
}

TEST_F(BackupWindow, CalcShowsTheConvertedTestAmount) {
  struct Case {
    const char* typed;
    const char* shown;  // right-aligned in 15 characters
  };
  const Case cases[] = {
      {"150000", "           1.50"},    {"500", "           0.01"},
      {"0", "           0.01"},         {"-150,000.00", "          -1.50"},
      {"876543210", "       8,765.43"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui::HeadlessBackend screen;
    screen.Type("?MONTOX", c.typed).Click("?BUTTON5");
    EjecutaBCKREST();
    EXPECT_TRUE(screen.errors().empty());
    EXPECT_EQ(screen.Shown(kModule)->Control("?MONTOS").text, runtime::FitString(c.shown, 20));
  }
}

// A restore the job refuses (here without a complete backup) asks nothing: the box says
// why, and no script runs.
TEST_F(AmountBackup, RefusedRestoreAsksNothingAndSaysWhy) {
  const std::vector<ui::MessageBox> boxes = Run("?BTN_RESTAURAR", false);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "La copia de respaldo de CopiasREC no está completa; no se restauró nada.");
  EXPECT_EQ(boxes[0].caption, "Problema");
  EXPECT_EQ(boxes[0].icon, ui::Icon::Error);
  EXPECT_EQ(question_, boxes[0].text);  // asked nothing first
  EXPECT_FALSE(fs::exists(backup_ / "ReconverREST.log"));
}

}  // namespace
}  // namespace app
