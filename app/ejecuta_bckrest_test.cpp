// The backup window, headless, in a program folder laid out by the install step inside a
// suite of its own: the real scripts' logs in the lists, stand-in scripts for the logs
// and failures the real ones do not give, and a second process that writes the data.
#include "app/ejecuta_bckrest.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/backup_set.h"
#include "app/batch_script.h"
#include "app/conversion_tables.h"
#include "app/ejecuta_bckrest_def.h"
#include "app/fixture_amounts.h"
#include "app/globals.h"
#include "app/suite_fixture.h"
#include "app/suite_jobs.h"
#include "catalogue/disk_names.h"
#include "catalogue/modules.h"
#include "platform/files/errors.h"
#include "platform/files/file_check.h"
#include "platform/files/suite_hold.h"
#include "platform/files/test_process.h"
#include "platform/files/test_table.h"
#include "platform/files/test_walk.h"
#include "platform/library/window_manager.h"
#include "platform/runtime/command.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/fault_env.h"
#include "platform/runtime/test_regex.h"
#include "platform/runtime/test_support.h"
#include "platform/runtime/text.h"
#include "platform/ui/headless/headless_backend.h"
#include "scripts/testdata/stand_in.h"
#include "tools/demo_suite.h"

namespace app {
namespace {

using namespace app::test;

constexpr const char* kModule = "Dinarvex$Dinvx003";
// How the boxes tell the date of the test's complete backup (kMarkDate).
constexpr const char* kPreviousBackupLine =
    "La copia de respaldo anterior, del 05/03/2026 a las 14:07, sigue completa en CopiasREC.";
constexpr const char* kNoPreviousBackupLine =
    "No hay en CopiasREC una copia de respaldo anterior completa.";
constexpr const char* kRestoredBackupLine =
    "La copia de respaldo, del 05/03/2026 a las 14:07, sigue completa en CopiasREC: puede restaurarla de nuevo.";

// A list row as the window keeps it: a STRING(120).
std::string Row(std::string_view line) { return runtime::FitString(line, kLogLineWidth); }

bool Sound(const fs::path& path) {
  std::string detail;
  return files::CheckRecordFile(path.string(), &detail) == 0;
}

// A second process rewriting every record of a file, for ever, until it is killed.
class Writer : public files::test::TestProcess {
 public:
  explicit Writer(const fs::path& path)
      : TestProcess(FILES_TEST_HELPER, {"rewrite", path.string()}) {
    EXPECT_EQ(ReadLine(), "pass 1");
  }
};

// <suite>/Sorvane.ini, <suite>/Datos/{Adm,Con,Nom} with a record file each (the data
// paths read into their globals), and the program folder <suite>/.../Dinarvex laid out by
// the install step, deep enough that the logs' full names are longer than 120 characters.
// Each test runs in the program folder.
class BackupWindow : public WithStandIns {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    suite_ = folder_.path();
    program_ = suite_ / std::string(60, 'c') / "Dinarvex";
    const fs::path data = suite_ / "Datos";
    // One area with a blank in its folder's name, one with an accent.
    areas_ = {data / "Adm", data / "Con tabilidad", data / "Nómina"};
    for (const fs::path& area : areas_) fs::create_directories(area);
    parame_ = areas_[0] / "CFPARAME.VQF";
    ASSERT_EQ(files::test::CreateWithRecords(parame_.string(), 3000), 0);
    ASSERT_EQ(files::test::CreateWithRecords((areas_[1] / "CGCUENTA.vqf").string(), 20), 0);
    ASSERT_EQ(files::test::CreateWithRecords((areas_[2] / "NMEMPLEA.VQF").string(), 20), 0);
    ASSERT_EQ(runtime::RunCommand("sh " + (kSource / "tools" / "install_layout.sh").string() + " " +
                                  program_.string())
                  .exit_code,
              0);
    WriteWholeFile(program_.parent_path() / "Sorvane.ini",
                   runtime::Utf8ToCp1252("[Sistemas]\r\nRutadatos=" + areas_[0].string() +
                                         "\r\nRutaDatosContabilidad=" + areas_[1].string() +
                                         "\r\nRutaDatosNomina=" + areas_[2].string() + "\r\n"));
    fs::current_path(program_);
    InitGlobals();
    GLO::RUTADATOS = areas_[0].string();
    GLO::RUTADATOSCONTABILIDAD = areas_[1].string();
    GLO::RUTADATOSNOMINA = areas_[2].string();
    ErrorManagerGlobal.emplace();
  }
  void TearDown() override {
    ErrorManagerGlobal.reset();
    WithStandIns::TearDown();
    fs::current_path(home_);
  }

  fs::path Log(const char* name) const { return program_ / "CopiasREC" / name; }
  fs::path ParameCopy() const { return program_ / "CopiasREC" / "Dadm" / "CFPARAME.VQF"; }
  fs::path StagedParameCopy() const {
    return program_ / "CopiasREC" / ".nueva" / "Dadm" / "CFPARAME.VQF";
  }
  fs::path Mark() const { return program_ / "CopiasREC" / "CopiaCompleta.txt"; }

  // A backup through the window that must go well.
  void Backup() {
    ui::HeadlessBackend screen;
    screen.Click("?BTN_COPIAR");
    EjecutaBCKREST();
    ASSERT_TRUE(screen.messages().empty()) << screen.messages()[0].box.text;
  }

  // The log's lines as the list shows them.
  std::vector<std::string> Rows(const char* log) const {
    std::vector<std::string> rows;
    std::istringstream lines(ReadWholeFile(Log(log)));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      rows.push_back(Row(line));
    }
    return rows;
  }

  // Puts a stand-in in place of a script: its sh text runs in the program folder. It
  // copies nothing, so the window is given no data areas whose copies it would miss. A
  // backup's stand-in stages the three empty areas, and a restore's finds a complete
  // backup, of kMarkDate.
  void StandIn(const char* script, const std::string& body) {
    const bool backup = std::string_view(script) == "RESBACK.sh";
    WriteWholeFile(
        program_ / script,
        (backup ? "mkdir -p CopiasREC/.nueva/Dadm CopiasREC/.nueva/DCon01 CopiasREC/.nueva/DNom\n"
                : "") +
            body);
    WriteWholeFile(Mark(), std::string(kMarkDate) + "\r\n");
    GLO::RUTADATOS = "";
    GLO::RUTADATOSCONTABILIDAD = "";
    GLO::RUTADATOSNOMINA = "";
  }

  // Runs the job of `button` (a restore answered "Si") between spoil() and mend(); the
  // screen it played on.
  std::unique_ptr<ui::HeadlessBackend> RunBetween(const char* button,
                                                  const std::function<void()>& spoil,
                                                  const std::function<void()>& mend) {
    spoil();
    auto screen = std::make_unique<ui::HeadlessBackend>();
    screen->Click(button);
    if (std::string_view(button) == "?BTN_RESTAURAR") screen->Answer("Si");
    EjecutaBCKREST();
    mend();
    return screen;
  }

  const ui::ShownWindow& Shown() const {
    const ui::ShownWindow* shown = screen_.Shown(kModule);
    EXPECT_NE(shown, nullptr);
    return *shown;
  }
  std::vector<std::string> ListRows(const char* list) const { return Shown().Control(list).rows; }

  ui::HeadlessBackend screen_;
  TestFolder folder_;
  fs::path home_, suite_, program_, parame_;
  std::vector<fs::path> areas_;
};

// Every record file of the three areas goes into the backup and comes back, byte for byte,
// through folders with a blank and an accent in their names.
TEST_F(BackupWindow, BackupAndRestoreCopyEveryFileBothWaysAndShowTheirLogs) {
  std::vector<fs::path> files;
  std::vector<std::string> bytes;
  for (const fs::path& area : areas_) {
    for (const auto& entry : fs::directory_iterator(area)) {
      if (runtime::Upper(entry.path().extension().string()) != ".VQF")
        continue;  // not its lock file
      files.push_back(entry.path());
      bytes.push_back(ReadWholeFile(entry.path()));
    }
  }
  ASSERT_EQ(files.size(), 3u);
  const char* copies[] = {"Dadm", "DCon01", "DNom"};
  {
    ui::HeadlessBackend screen;
    screen.Click("?BTN_COPIAR");
    EjecutaBCKREST();
    EXPECT_TRUE(screen.messages().empty()) << screen.messages()[0].box.text;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(ReadWholeFile(program_ / "CopiasREC" / copies[i] / files[i].filename()), bytes[i])
        << files[i];
    WriteWholeFile(files[i], "cambiado");
  }
  screen_.Click("?BTN_RESTAURAR").Answer("Si");
  EjecutaBCKREST();

  EXPECT_TRUE(screen_.errors().empty()) << screen_.errors()[0];
  ASSERT_EQ(screen_.messages().size(), 1u);  // the restore's question
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(ReadWholeFile(files[i]), bytes[i]) << files[i];
  const std::vector<std::string> backup = Rows("ReconverBCK.log");
  ASSERT_EQ(backup.size(), 12u);
  EXPECT_EQ(backup[0], Row("Copiando archivos de Administrativo"));
  EXPECT_EQ(backup[6], Row(files[1].string()));
  EXPECT_EQ(backup[10], Row(files[2].string()));
  const std::vector<std::string> restore = Rows("ReconverREST.log");
  ASSERT_EQ(restore.size(), 12u);
  EXPECT_EQ(restore[4], Row("Restaurando archivos de Contabilidad"));
  EXPECT_EQ(ListRows("?LIST2"), restore);
  // The wait cursor from the start of each script until its log is in the list.
  EXPECT_EQ(screen_.cursors().front(), ui::Cursor::Wait);
  EXPECT_EQ(screen_.cursors().back(), ui::Cursor::Normal);
  // The script ran out: the window closed by its close box, as cancelled.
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

// The real scripts made to fail: the list shows the log, with a line for each fault below
// it, and the box names the files and the script's exit code, and after a backup what
// became of the previous one.
TEST_F(BackupWindow, FailedScriptShowsItsLogAndSaysWhyTheResultIsNotSound) {
  Backup();
  WriteWholeFile(Mark(), std::string(kMarkDate) + "\r\n");
  struct Case {
    const char* name;
    const char* button;
    std::function<void()> spoil, mend;
    std::function<std::vector<std::string>()> faults;
    const char* unsound_text;
    size_t log_lines;
  };
  const Case cases[] = {
      {"a data folder missing", "?BTN_COPIAR", [&] { fs::rename(areas_[1], suite_ / "aparte"); },
       [&] { fs::rename(suite_ / "aparte", areas_[1]); },
       [&] {
         return std::vector<std::string>{
             "ATENCIÓN: No existe la carpeta de datos " + areas_[1].string() +
                 " del área contable, que nombra la clave RutaDatosContabilidad de Sorvane.ini, y "
                 "RESBACK.sh no copió esa área. Corrija la clave o devuelva la carpeta a su lugar, y "
                 "repita la copia de respaldo.",
             "RESBACK.sh terminó con el código 1; su registro dice qué no se copió.",
             kPreviousBackupLine};
       },
       "La copia de respaldo no es confiable:", 12},
      {"a copy that cannot be written", "?BTN_COPIAR", [&] { StandInFor("cp", 1, "fail"); },
       [&] { ClearStandIn(); },
       [&] {
         return std::vector<std::string>{
             "ATENCIÓN: El archivo " + StagedParameCopy().string() + " tiene " +
                 std::to_string(fs::file_size(parame_) / 2) + " bytes y su original " +
                 parame_.string() + " tiene " + std::to_string(fs::file_size(parame_)) + " bytes.",
             "RESBACK.sh terminó con el código 1; su registro dice qué no se copió.",
             kPreviousBackupLine};
       },
       "La copia de respaldo no es confiable:", 12},
      // Nothing is replaced, so every live file still matches its copy in size.
      {"a copy that cannot be written for the restore", "?BTN_RESTAURAR",
       [&] { StandInFor("cp", 2, "fail"); }, [&] { ClearStandIn(); },
       [&] {
         return std::vector<std::string>{
             "RESREST.sh terminó con el código 1; su registro dice qué no se copió.",
             kRestoredBackupLine};
       },
       "La restauración no es confiable:", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto played = RunBetween(c.button, c.spoil, c.mend);
    const ui::HeadlessBackend& screen = *played;
    const bool backup = std::string_view(c.button) == "?BTN_COPIAR";
    const std::vector<std::string> log = Rows(backup ? "ReconverBCK.log" : "ReconverREST.log");
    ASSERT_EQ(log.size(), c.log_lines) << (Reports(screen).empty() ? "" : Reports(screen)[0].text);
    std::vector<std::string> rows = log;
    std::string text = c.unsound_text;
    for (const std::string& fault : c.faults()) {
      rows.push_back(Row(fault));
      text += "\n" + fault;
    }
    EXPECT_EQ(screen.Shown(kModule)->Control(backup ? "?LIST1" : "?LIST2").rows, rows);
    ASSERT_EQ(Reports(screen).size(), 1u);
    EXPECT_EQ(Reports(screen)[0].text, text);
    EXPECT_EQ(Reports(screen)[0].caption, "Problema");
    EXPECT_EQ(Reports(screen)[0].icon, ui::Icon::Error);
    EXPECT_FALSE(fs::exists(program_ / "CopiasREC" / ".nueva"));
    EXPECT_EQ(ReadWholeFile(Mark()), std::string(kMarkDate) + "\r\n");
  }
}

// The real scripts failing for one cause: the box says that cause once, first, with what
// to do, and lists none of the files it left uncopied. The program read its data paths at
// start-up; Sorvane.ini or the folders change after.
TEST_F(BackupWindow, ScriptThatFailsForOneCauseSaysItOnce) {
  Backup();
  WriteWholeFile(Mark(), std::string(kMarkDate) + "\r\n");
  const fs::path settings = program_.parent_path() / "Sorvane.ini";
  const std::string kept_settings = ReadWholeFile(settings);
  const fs::path backup = program_ / "CopiasREC";
  // Sorvane.ini with the accounting path given, and the payroll path only when given.
  const auto settings_with = [&](const std::string& accounting, const std::string& payroll) {
    WriteWholeFile(settings, runtime::Utf8ToCp1252(
                                 "[Sistemas]\r\nRutadatos=" + areas_[0].string() +
                                 "\r\nRutaDatosContabilidad=" + accounting + "\r\n" +
                                 (payroll.empty() ? "" : "RutaDatosNomina=" + payroll + "\r\n")));
  };
  struct Case {
    const char* name;
    const char* button;
    std::function<void()> spoil, mend;
    std::function<std::string()> cause;
    const char* exit_line;  // the line on the script's exit code after the cause, if any
  };
  const Case cases[] = {
      {"the payroll key missing", "?BTN_COPIAR", [&] { settings_with(areas_[1].string(), ""); },
       [&] { WriteWholeFile(settings, kept_settings); },
       [] {
         return "ATENCIÓN: RESBACK.sh no encontró la clave RutaDatosNomina en la sección [Sistemas] de "
                "Sorvane.ini, y no copió el área de nómina. Escríbala en Sorvane.ini, guardado como texto "
                "ANSI con fines de línea CR LF, y repita la copia de respaldo.";
       },
       nullptr},
      {"a key that names no folder", "?BTN_COPIAR",
       [&] { settings_with((suite_ / "ninguna").string(), areas_[2].string()); },
       [&] { WriteWholeFile(settings, kept_settings); },
       [&] {
         return "ATENCIÓN: No existe la carpeta de datos " + (suite_ / "ninguna").string() +
                " del área contable, que nombra la clave RutaDatosContabilidad de Sorvane.ini, y RESBACK.sh no "
                "copió esa área. Corrija la clave o devuelva la carpeta a su lugar, y repita la copia de "
                "respaldo.";
       },
       "RESBACK.sh terminó con el código 1; su registro dice qué no se copió."},
      {"the administrative key written with two folders", "?BTN_COPIAR",
       [&] {
         WriteWholeFile(settings,
                        kept_settings + "RUTADATOS=" + (suite_ / "otra").string() + "\r\n");
       },
       [&] { WriteWholeFile(settings, kept_settings); },
       [] {
         return "ATENCIÓN: RESBACK.sh encontró la clave RutaDatos escrita más de una vez, con valores "
                "distintos, en la sección [Sistemas] de Sorvane.ini, y no copió el área administrativa. "
                "Deje una sola línea RutaDatos en Sorvane.ini y repita la copia de respaldo.";
       },
       "RESBACK.sh terminó con el código 1; su registro dice qué no se copió."},
      {"a read-only CopiasREC", "?BTN_COPIAR",
       [&] {
         // Writes to a read-only folder fail for every user but root; a read-only mount fails
         // them for root too.
         if (geteuid() != 0) {
           fs::permissions(backup, fs::perms::owner_write, fs::perm_options::remove);
         } else {
           ASSERT_EQ(mount(backup.c_str(), backup.c_str(), nullptr, MS_BIND, nullptr), 0)
               << std::strerror(errno);
           ASSERT_EQ(
               mount(nullptr, backup.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
               0)
               << std::strerror(errno);
         }
       },
       [&] {
         if (geteuid() != 0) {
           fs::permissions(backup, fs::perms::owner_write, fs::perm_options::add);
         } else {
           umount2(backup.c_str(), MNT_DETACH);
         }
       },
       [&] {
         return "ATENCIÓN: RESBACK.sh no pudo escribir su registro ReconverBCK.log en la carpeta " +
                backup.string() +
                "; el que hay allí es de una ejecución anterior y no se muestra. Compruebe que se puede "
                "escribir en esa carpeta y repita la copia de respaldo.";
       },
       "RESBACK.sh terminó con el código 1."},
      {"CopiasREC missing", "?BTN_COPIAR", [&] { fs::rename(backup, suite_ / "CopiasREC.aparte"); },
       [&] { fs::rename(suite_ / "CopiasREC.aparte", backup); },
       [&] {
         return "ATENCIÓN: RESBACK.sh terminó con el código 2: no pudo entrar en la carpeta " +
                backup.string() +
                " o leer allí copia_areas.sh, y no hizo nada. Compruebe que esa carpeta existe, que se puede "
                "escribir en ella y que tiene los archivos que instala el programa; si faltan, instálelo de "
                "nuevo.";
       },
       nullptr},
      // Last: a restore that did not end whole keeps every other job from running.
      {"the payroll key missing for the restore", "?BTN_RESTAURAR",
       [&] { settings_with(areas_[1].string(), ""); },
       [&] { WriteWholeFile(settings, kept_settings); },
       [] {
         return "ATENCIÓN: RESREST.sh no encontró la clave RutaDatosNomina en la sección [Sistemas] de "
                "Sorvane.ini, y no restauró el área de nómina. Escríbala en Sorvane.ini, guardado como "
                "texto ANSI con fines de línea CR LF, y repita la restauración.";
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto played = RunBetween(c.button, c.spoil, c.mend);
    const ui::HeadlessBackend& screen = *played;
    const bool is_backup = std::string_view(c.button) == "?BTN_COPIAR";
    const bool backup_gone = std::string_view(c.name) == "CopiasREC missing";
    std::vector<std::string> faults = {c.cause()};
    if (c.exit_line != nullptr) faults.push_back(c.exit_line);
    faults.push_back(is_backup ? (backup_gone ? kNoPreviousBackupLine : kPreviousBackupLine)
                               : kRestoredBackupLine);
    std::string text =
        is_backup ? "La copia de respaldo no es confiable:" : "La restauración no es confiable:";
    for (const std::string& fault : faults) text += "\n" + fault;
    ASSERT_EQ(Reports(screen).size(), 1u);
    EXPECT_EQ(Reports(screen)[0].text, text);
    const std::vector<std::string> rows =
        screen.Shown(kModule)->Control(is_backup ? "?LIST1" : "?LIST2").rows;
    ASSERT_GE(rows.size(), faults.size());
    EXPECT_EQ(std::vector<std::string>(rows.end() - static_cast<std::ptrdiff_t>(faults.size()),
                                       rows.end()),
              [&] {
                std::vector<std::string> fitted;
                for (const std::string& fault : faults) fitted.push_back(Row(fault));
                return fitted;
              }());
    if (is_backup && !backup_gone) {
      EXPECT_EQ(ReadWholeFile(Mark()), std::string(kMarkDate) + "\r\n");
    }
  }
}

// A script that ends well but leaves a copy short, or ends badly without a log: the box
// says so, and no box about the log comes first.
TEST_F(BackupWindow, ScriptsWordIsNotTakenForIt) {
  fs::copy_file(program_ / "RESBACK.sh", program_ / "RESBACK_real.sh");
  WriteWholeFile(program_ / "RESBACK.sh",
                 "sh ./RESBACK_real.sh \"$@\" && : > '" + StagedParameCopy().string() + "'\n");
  screen_.Click("?BTN_COPIAR");
  EjecutaBCKREST();
  ASSERT_EQ(Reports(screen_).size(), 1u);
  EXPECT_EQ(Reports(screen_)[0].text,
            "La copia de respaldo no es confiable:\nATENCIÓN: El archivo " +
                StagedParameCopy().string() + " tiene 0 bytes y su original " + parame_.string() +
                " tiene " + std::to_string(fs::file_size(parame_)) + " bytes.\n" +
                kNoPreviousBackupLine);
  EXPECT_FALSE(fs::exists(Mark()));

  StandIn("RESBACK.sh", "rm -f CopiasREC/ReconverBCK.log; exit 3\n");
  ui::HeadlessBackend screen;
  screen.Click("?BTN_COPIAR");
  EjecutaBCKREST();
  ASSERT_EQ(Reports(screen).size(), 1u);
  const std::string no_log =
      "ATENCIÓN: RESBACK.sh no pudo escribir su registro ReconverBCK.log en la carpeta " +
      (program_ / "CopiasREC").string() +
      ". Compruebe que se puede escribir en esa carpeta y repita la copia de respaldo.";
  EXPECT_EQ(Reports(screen)[0].text, "La copia de respaldo no es confiable:\n" + no_log +
                                         "\nRESBACK.sh terminó con el código 3.\n" +
                                         kPreviousBackupLine);
  EXPECT_EQ(screen.Shown(kModule)->Control("?LIST1").rows,
            (std::vector<std::string>{Row(no_log), Row("RESBACK.sh terminó con el código 3."),
                                      Row(kPreviousBackupLine)}));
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

// Another station writes the file while the user asks for a copy or a restore: nothing
// runs, the message names the file, and the file keeps every record, sound.
TEST_F(BackupWindow, FileThatAnotherStationWritesStopsBothJobs) {
  screen_.Click("?BTN_COPIAR");
  EjecutaBCKREST();
  ASSERT_TRUE(Reports(screen_).empty());
  const std::vector<std::string> backed_up = files::test::RecordsOf(ParameCopy().string());
  ASSERT_EQ(backed_up.size(), 3000u);
  fs::remove(Log("ReconverBCK.log"));
  fs::remove(ParameCopy());
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.button);
    const std::string copy = ReadWholeFile(ParameCopy());
    {
      Writer writer(parame_);
      ui::HeadlessBackend screen;
      Press(screen, job.button);
      EjecutaBCKREST();
      ASSERT_EQ(Reports(screen).size(), 1u);
      const ui::MessageBox box = Reports(screen)[0];
      EXPECT_EQ(box.text, "El archivo " + parame_.string() +
                              " está abierto en otra estación.\nCierre los programas del sistema "
                              "en todas las estaciones y vuelva a intentarlo.");
      EXPECT_EQ(box.caption, "Problema");
      EXPECT_EQ(box.icon, ui::Icon::Error);
      EXPECT_TRUE(screen.Shown(kModule)->Control(job.list).rows.empty());
      EXPECT_FALSE(fs::exists(Log(job.log)));
    }
    // Its next opener plays back what the killed writer left half done; then it is sound.
    EXPECT_EQ(files::test::RecordsOf(parame_.string()).size(), backed_up.size());
    EXPECT_TRUE(Sound(parame_));
    EXPECT_EQ(ReadWholeFile(ParameCopy()), copy);          // neither copied nor restored
    WriteWholeFile(ParameCopy(), ReadWholeFile(parame_));  // the restore's turn needs a copy
  }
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

// A station that starts writing while the script copies cannot open the file, and the
// copy passes the check.
TEST_F(BackupWindow, FilesStayHeldWhileTheScriptCopies) {
  fs::copy_file(program_ / "RESBACK.sh", program_ / "RESBACK_copia.sh");
  WriteWholeFile(program_ / "RESBACK.sh",
                 std::string(FILES_TEST_HELPER) + " rewrite '" + parame_.string() +
                     "' > /dev/null; echo $? > escritor\nexec sh ./RESBACK_copia.sh \"$@\"\n");
  screen_.Click("?BTN_COPIAR");
  EjecutaBCKREST();
  EXPECT_TRUE(Reports(screen_).empty()) << Reports(screen_)[0].text;
  EXPECT_EQ(ReadWholeFile(program_ / "escritor"), "1\n");  // the writer's open was refused
  EXPECT_EQ(ListRows("?LIST1"), Rows("ReconverBCK.log"));
  const std::vector<std::string> copied = files::test::RecordsOf(ParameCopy().string());
  EXPECT_EQ(copied.size(), 3000u);
  EXPECT_EQ(copied, files::test::RecordsOf(parame_.string()));
  // Released once the script has ended.
  files::test::Table t;
  EXPECT_EQ(t.file.Open(parame_.string()), 0);
}

// A conversion run killed inside a write group leaves its journal beside the file. The
// restore settles it first, so the restored file holds exactly the backup's records and
// no journal is played into it afterwards.
TEST_F(BackupWindow, RestoreAfterACrashedRunGivesExactlyTheBackup) {
  screen_.Click("?BTN_COPIAR");
  EjecutaBCKREST();
  const std::vector<std::string> backed_up = files::test::RecordsOf(ParameCopy().string());
  ASSERT_EQ(backed_up.size(), 3000u);
  const fs::path journal = parame_.string() + "-journal";
  ASSERT_TRUE(files::test::KillWriterMidTransaction(FILES_TEST_HELPER, parame_.string()));

  ui::HeadlessBackend screen;
  screen.Click("?BTN_RESTAURAR").Answer("Si");
  EjecutaBCKREST();
  EXPECT_TRUE(Reports(screen).empty()) << Reports(screen)[0].text;
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(files::test::RecordsOf(parame_.string()), backed_up);
  EXPECT_TRUE(Sound(parame_));
}

// A damaged data file gives a damaged copy: the list names it, the window says the
// backup is not sound and the previous one stays. A damaged copy in the complete backup
// is not restored, and the data stay as they are.
TEST_F(BackupWindow, DamagedCopyIsReportedAndNotRestored) {
  Backup();
  WriteWholeFile(Mark(), std::string(kMarkDate) + "\r\n");
  const std::string sound_copy = ReadWholeFile(ParameCopy());
  {
    const auto middle = static_cast<std::streamoff>(fs::file_size(parame_) / 2);
    std::fstream f(parame_, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(middle);
    f << std::string(4000, '\0');
  }
  const std::string damaged = ReadWholeFile(parame_);
  screen_.Click("?BTN_COPIAR");
  EjecutaBCKREST();
  ASSERT_EQ(Reports(screen_).size(), 1u);
  const std::string line =
      "ATENCIÓN: El archivo " + StagedParameCopy().string() + " no pasó la comprobación (";
  const std::vector<std::string> rows = ListRows("?LIST1");
  ASSERT_EQ(rows.size(), Rows("ReconverBCK.log").size() + 2);
  EXPECT_EQ(rows[rows.size() - 2], Row(line));
  EXPECT_EQ(rows.back(), Row(kPreviousBackupLine));
  const ui::MessageBox backup = Reports(screen_)[0];
  EXPECT_EQ(backup.text.rfind("La copia de respaldo no es confiable:\n" + line, 0), 0u)
      << backup.text;
  EXPECT_TRUE(backup.text.ends_with(std::string("\n") + kPreviousBackupLine)) << backup.text;
  EXPECT_EQ(backup.caption, "Problema");
  EXPECT_EQ(backup.icon, ui::Icon::Error);
  EXPECT_EQ(ReadWholeFile(ParameCopy()), sound_copy);

  WriteWholeFile(ParameCopy(), damaged);
  ui::HeadlessBackend screen;
  screen.Click("?BTN_RESTAURAR").Answer("Si");
  EjecutaBCKREST();
  ASSERT_EQ(Reports(screen).size(), 1u);
  const ui::MessageBox restore = Reports(screen)[0];
  const std::string copy_line =
      "ATENCIÓN: El archivo " + ParameCopy().string() + " no pasó la comprobación (";
  EXPECT_EQ(restore.text.rfind(
                "La copia de respaldo está dañada y no se restauró nada:\n" + copy_line, 0),
            0u)
      << restore.text;
  EXPECT_TRUE(screen.Shown(kModule)->Control("?LIST2").rows.empty());
  EXPECT_FALSE(fs::exists(Log("ReconverREST.log")));
  EXPECT_EQ(ReadWholeFile(parame_), damaged);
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

// A backup killed between two files or inside one leaves the previous backup whole, the
// window says so with its date, and a restore brings back exactly the previous backup.
TEST_F(AmountBackup, BackupCutShortLeavesThePreviousOneWhole) {
  const std::vector<std::string> backed_up = BackUp();
  ChangeAmounts("1.23");
  ASSERT_NE(Amounts(), backed_up);
  struct Case {
    const char* name;
    const char* does;
    bool copy_short;  // a copy of another size than its source is named
  };
  const Case cases[] = {{"killed between two files", "kill", false},
                        {"killed inside a file", "half-kill", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInFor("cp", 5, c.does);
    const std::vector<ui::MessageBox> boxes = Run("?BTN_COPIAR");
    ClearStandIn();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("La copia de respaldo no es confiable:\n", 0), 0u)
        << boxes[0].text;
    EXPECT_TRUE(boxes[0].text.ends_with(
        "\nRESBACK.sh terminó con el código 137; su registro dice qué no se "
        "copió.\n" +
        std::string(kPreviousBackupLine)))
        << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find(" bytes y su original ") != std::string::npos, c.copy_short)
        << boxes[0].text;
    EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
    EXPECT_EQ(ReadWholeFile(Mark()), std::string(kMarkDate) + "\r\n");
  }
  EXPECT_TRUE(Run("?BTN_RESTAURAR").empty());
  EXPECT_EQ(question_.find(", del 05/03/2026 a las 14:07.\n"), question_.find(", del "))
      << question_;
  EXPECT_EQ(Amounts(), backed_up);
}

// A backup onto a full disk (a small file system mounted over CopiasREC) leaves the
// previous backup whole, and the window says so.
TEST_F(AmountBackup, BackupOntoAFullDiskLeavesThePreviousOneWhole) {
  uintmax_t data = 0;
  for (const auto& entry : fs::directory_iterator(suite_ / "Dadm")) data += entry.file_size();
  // Room for the scripts, the logs and one backup and a half.
  const std::string size = "size=" + std::to_string(data + data / 2 + (256 << 10));
  if (mount("tmpfs", backup_.c_str(), "tmpfs", 0, size.c_str()) != 0) {
    GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
  }
  struct Unmount {
    const fs::path& at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{backup_};
  ASSERT_EQ(runtime::RunCommand("sh " + (kSource / "tools" / "install_layout.sh").string() + " " +
                                program_.string())
                .exit_code,
            0);
  const std::vector<std::string> backed_up = BackUp();
  ChangeAmounts("1.23");
  const std::vector<ui::MessageBox> boxes = Run("?BTN_COPIAR");
  ASSERT_EQ(boxes.size(), 1u);
  const std::string full = "La copia de respaldo no es confiable:\nATENCIÓN: El disco de " +
                           (backup_ / kStagingFolder / "Dadm").string() +
                           "/ está lleno: no queda espacio para las copias.\n";
  EXPECT_EQ(boxes[0].text.rfind(full, 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[0].text.find("está lleno", full.size()), std::string::npos)
      << boxes[0].text;  // once
  EXPECT_NE(boxes[0].text.find(" bytes y su original "), std::string::npos) << boxes[0].text;
  EXPECT_TRUE(
      boxes[0].text.ends_with("\nRESBACK.sh terminó con el código 1; su registro dice qué no se "
                              "copió.\n" +
                              std::string(kPreviousBackupLine)))
      << boxes[0].text;
  EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
  EXPECT_TRUE(Run("?BTN_RESTAURAR").empty());
  EXPECT_EQ(Amounts(), backed_up);
}

// A restore without a complete backup, or from one that has no copy of a live file, is
// refused before it asks, and changes nothing.
TEST_F(AmountBackup, RestoreIsRefusedWithoutACompleteBackupOfEveryFile) {
  ChangeAmounts("1.23");
  const std::vector<std::string> changed = Amounts();
  std::vector<ui::MessageBox> boxes = Run("?BTN_RESTAURAR", false);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "La copia de respaldo de CopiasREC no está completa; no se restauró nada.");
  EXPECT_EQ(boxes[0].caption, "Problema");
  EXPECT_EQ(boxes[0].icon, ui::Icon::Error);

  BackUp();
  ChangeAmounts("4.56");
  const std::vector<std::string> later = Amounts();
  const std::string detmov = DataFile(catalogue::Table::DetMovML, suite_ / "Dadm");
  const std::string cpdocu = DataFile(catalogue::Table::CpdocuML, suite_ / "Dadm");
  fs::remove(DataFile(catalogue::Table::DetMovML, backup_ / "Dadm"));
  fs::remove(DataFile(catalogue::Table::CpdocuML, backup_ / "Dadm"));
  boxes = Run("?BTN_RESTAURAR", false);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string first = std::min(detmov, cpdocu), second = std::max(detmov, cpdocu);
  EXPECT_EQ(
      boxes[0].text,
      "La copia de respaldo no tiene copia de estos archivos de datos, y no se restauró nada:\n" +
          first + "\n" + second);
  EXPECT_EQ(question_, boxes[0].text);  // asked nothing first
  EXPECT_FALSE(fs::exists(backup_ / "ReconverREST.log"));
  EXPECT_EQ(Amounts(), later);
  EXPECT_NE(later, changed);
}

// A restore killed between its renames leaves a mix; the next restore brings back exactly
// the backup, and nothing is left beside the live files.
TEST_F(AmountBackup, RestoreKilledBetweenRenamesIsMadeWholeByTheNext) {
  const std::vector<std::string> backed_up = BackUp();
  ChangeAmounts("1.23");
  const std::vector<std::string> changed = Amounts();
  StandInFor("mv", 6, "kill");
  const std::vector<ui::MessageBox> boxes = Run("?BTN_RESTAURAR");
  ClearStandIn();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(
      boxes[0].text,
      "La restauración no es confiable:\nRESREST.sh terminó con el código 137; su registro dice qué no se "
      "copió.\n" +
          std::string(kRestoredBackupLine));
  const std::vector<std::string> mix = Amounts();
  EXPECT_NE(mix, backed_up);
  EXPECT_NE(mix, changed);
  EXPECT_GT(LeftBeside(), 0);

  EXPECT_TRUE(Run("?BTN_RESTAURAR").empty());
  EXPECT_EQ(Amounts(), backed_up);
  EXPECT_EQ(LeftBeside(), 0);
}

// A backup marked complete whose promotion was cut short is put in place before the next
// restore, which brings it back with its own date.
TEST_F(AmountBackup, BackupLeftHalfPromotedIsPutInPlaceBeforeTheRestore) {
  BackUp();
  ChangeAmounts("1.23");
  ASSERT_EQ(runtime::RunCommand("cmd.exe /c .\\RESBACK.BAT,1").exit_code, 0);
  const std::vector<std::string> staged = Amounts();
  runtime::test::FaultEnv env;
  env.Fail("DCon01.anterior", runtime::test::FaultEnv::Fault::kRenameError);
  BackupSet set(backup_.string(), &env);
  std::string detail;
  ASSERT_EQ(set.MarkComplete("11/12/2026 10:35", &detail), files::kNoError) << detail;
  ASSERT_NE(set.RollForward(&detail), files::kNoError);
  ChangeAmounts("4.56");

  EXPECT_TRUE(Run("?BTN_RESTAURAR").empty());
  EXPECT_NE(question_.find(", del 11/12/2026 a las 10:35.\n"), std::string::npos) << question_;
  EXPECT_EQ(Amounts(), staged);
  EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
}

// The backup's own checks meet a failing disk through the Env installed for the whole
// program: a copy that cannot be read back, then a promotion whose rename fails. The window
// says what happened each time, and no backup is lost: the previous one stays whole, and a
// complete one that could not take its place does so before the next restore.
TEST_F(AmountBackup, ChecksThatMeetAFailingDiskSayWhatHappenedAndLoseNoBackup) {
  const std::vector<std::string> backed_up = BackUp();
  ChangeAmounts("1.23");
  runtime::test::FaultEnv disk;
  runtime::Env::Install(&disk);
  struct Uninstall {
    ~Uninstall() { runtime::Env::Install(nullptr); }
  } uninstall;

  const std::string source = DataFile(catalogue::Table::DetMovML, suite_ / "Dadm");
  const std::string copy = DataFile(catalogue::Table::DetMovML, backup_ / kStagingFolder / "Dadm");
  disk.Fail(copy, runtime::test::FaultEnv::Fault::kReadError);
  std::vector<ui::MessageBox> boxes = Run("?BTN_COPIAR");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "La copia de respaldo no es confiable:\nATENCIÓN: No se copió el archivo " + source +
                " en " + copy + ".\n" + kPreviousBackupLine);
  EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
  disk.Clear();
  EXPECT_TRUE(Run("?BTN_RESTAURAR").empty());
  EXPECT_EQ(Amounts(), backed_up);

  ChangeAmounts("4.56");
  const std::vector<std::string> changed = Amounts();
  disk.Fail("DCon01.anterior", runtime::test::FaultEnv::Fault::kRenameError);
  boxes = Run("?BTN_COPIAR");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind(
                "La copia de respaldo está completa en " + (backup_ / kStagingFolder).string() +
                    ", pero no se pudo poner en lugar de la anterior; se hará antes de la "
                    "próxima copia o restauración:\nNo se pudo mover la carpeta " +
                    (backup_ / "DCon01").string() + " a ",
                0),
            0u)
      << boxes[0].text;
  disk.Clear();
  ChangeAmounts("7.89");
  EXPECT_TRUE(Run("?BTN_RESTAURAR").empty());
  EXPECT_EQ(Amounts(), changed);
  EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
}

}  // namespace
}  // namespace app
