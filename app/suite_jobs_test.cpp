// The suite's jobs when a program dies other than alone or at a moment of its own, and
// when two stations meet: real programs (conversion_child's "station") ended every way a
// person or the system ends them, their lock file taken away, their last box left open.
// After each, no file changes, no amount is undone or converted twice, no state refuses
// every job, and each station is told what is true.
#include "app/suite_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "platform/runtime/test_regex.h"

#include "app/backup_set.h"
#include "app/ejecuta_bckrest.h"
#include "app/ejecuta_proceso.h"
#include "app/testing/jobs_fixture.h"
#include "platform/files/suite_hold.h"
#include "platform/runtime/test_support.h"
#include "platform/ui/headless/headless_backend.h"

namespace app {
namespace {

using namespace app::test;
using namespace std::chrono_literals;
using runtime::test::Ending;

// The first box a station is told when it presses the conversion's run button here.
std::string ConversionPressed() {
  ui::HeadlessBackend screen;
  screen.Click("?BTN_EJECUTAR").Answer("No");
  EjecutaProceso();
  return screen.messages().empty() ? "" : screen.messages()[0].box.text;
}

// The lines a station printed until it ended: a box a line, and its scripts' lines.
std::vector<std::string> Told(files::test::TestProcess& station) { return station.ReadLines(); }

// True when `told` holds the box of a run that converted everything.
bool EndedWhole(const std::vector<std::string>& told) {
  return std::find(told.begin(), told.end(), "Fin del proceso") != told.end();
}

// Every record of the suite `converted` is its self in `pristine` with each amount
// converted once.
void ExpectConvertedOnce(const fs::path& pristine, const fs::path& converted) {
  files::test::TestProcess check(CONVERSION_CHILD,
                                 {"converted-once", pristine.string(), converted.string()});
  const std::vector<std::string> differing = Told(check);
  EXPECT_EQ(check.Wait(), 0) << ::testing::PrintToString(differing);
}

constexpr const char* kStarted =
    "[0-9]{2}/[0-9]{2}/[0-9]{4} a las [0-9]{2}:[0-9]{2}[AP]M en la estación [^ ]+";

// The programs of other stations, and this one, on the demo suite.
class Stations : public AmountBackup {};

struct KilledJob {
  const char* button;
  Ending ending;
};

// "COPIAR_SIGKILL_to_the_program": the job's button without "?BTN_", and how it was ended.
void PrintTo(const KilledJob& c, std::ostream* os) {
  std::string name = std::string(c.button).substr(5) + "_" + runtime::test::EndingName(c.ending);
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  *os << name;
}

class JobKilled : public AmountBackup, public ::testing::WithParamInterface<KilledJob> {};

// A backup or a restore whose program is ended in its copies, however it is ended: its
// script is gone within two seconds and nothing changes afterwards; the next start says
// what is true (a backup that did not finish, with the one kept; a restore that replaced
// nothing, once), and every job may run after it.
TEST_P(JobKilled, InItsCopiesLeavesNothingRunningAndTheNextStartSaysWhatIsTrue) {
  BackUp();
  ChangeAmounts("1.23");
  const std::vector<std::string> changed = Amounts();
  KillProgramInItsScript(GetParam().button, GetParam().ending);
  EXPECT_EQ(Amounts(), changed);
  std::vector<std::string> told = ToldAtStart();
  ASSERT_EQ(told.size(), 2u);
  const bool backup = std::string_view(GetParam().button) == "?BTN_COPIAR";
  const std::string what =
      backup ? std::string("^La copia de respaldo que comenzó el ") + kStarted +
                   " no terminó\\. La copia de respaldo completa que hay en CopiasREC es la del "
                   "05/03/2026 a las 14:07\\. Repita la copia de respaldo antes de convertir\\.$"
             : std::string("^La restauración que comenzó el ") + kStarted +
                   " no terminó, pero no llegó a reemplazar ningún archivo de datos: los datos "
                   "están como estaban antes de ella\\.$";
  EXPECT_TRUE(std::regex_search(told[0], std::regex(what))) << told[0];
  told = ToldAtStart();  // told once
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].starts_with("¿Seguro desea salir")) << told[0];
  EXPECT_EQ(LeftBeside(), 0);
  SuiteJobTurn conversion;
  EXPECT_EQ(conversion.Take(SuiteJobKind::kConversion), "");
}

std::vector<KilledJob> EveryJobAndEnding() {
  std::vector<KilledJob> cases;
  for (const char* button : {"?BTN_COPIAR", "?BTN_RESTAURAR"}) {
    for (Ending ending : runtime::test::Endings()) cases.push_back({button, ending});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Endings, JobKilled, ::testing::ValuesIn(EveryJobAndEnding()),
                         ::testing::PrintToStringParamName());

// The program and everything in its process group killed while its restore puts the
// copies in place: what it replaced stays replaced, nothing else changes, and the next
// start names the mix. Nothing but a restore runs; the repeated restore brings back exactly
// the backup, and a conversion after it stays converted.
TEST_F(Stations, ARestoreKilledWithItsGroupInItsRenamesIsRepeatedAndNothingUndoesLaterWork) {
  const std::vector<std::string> backed_up = BackUp();
  ChangeAmounts("1.23");
  KillProgramInItsScript("?BTN_RESTAURAR", Ending::kKillGroup, "mv", 6, "wait");
  const std::vector<std::string> mix = Amounts();
  EXPECT_NE(mix, backed_up);
  const std::vector<std::string> told = ToldAtStart();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_TRUE(std::regex_search(
      told[0], std::regex(std::string("^La restauración que comenzó el ") + kStarted +
                          " no terminó: reemplazó 5 de los [0-9]+ archivos de datos \\(.*\\), y "
                          "los demás quedaron como estaban\\. Repita la restauración antes de "
                          "cualquier otra cosa; si la copia de respaldo de CopiasREC ya no sirve, "
                          "la restauración le ofrecerá cómo terminar\\.$")))
      << told[0];
  EXPECT_EQ(ConversionPressed(), told[0]);
  const std::vector<ui::MessageBox> refused = Run("?BTN_COPIAR", false);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].text, told[0]);
  EXPECT_EQ(Amounts(), mix);

  EXPECT_TRUE(Run("?BTN_RESTAURAR").empty());
  EXPECT_EQ(Amounts(), backed_up);
  EXPECT_EQ(LeftBeside(), 0);
  const TestFolder pristine;
  fs::copy(suite_ / "Dadm", pristine.path() / "Dadm");
  files::test::TestProcess station(CONVERSION_CHILD, {"station", suite_.string(), "?BTN_EJECUTAR"});
  const std::vector<std::string> run = Told(station);
  EXPECT_TRUE(EndedWhole(run)) << ::testing::PrintToString(run);
  const std::vector<std::string> converted = Amounts();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(Amounts(), converted);
  ExpectConvertedOnce(pristine.path(), suite_);
}

// Killed at the restore's question, or after it while it holds the files before the first
// copy: no job is left recorded, the next start says nothing of it, and every job runs.
TEST_F(Stations, ARestoreKilledBeforeItsCopiesLeavesNothingUnfinished) {
  BackUp();
  ChangeAmounts("1.23");
  const std::vector<std::string> changed = Amounts();
  const std::string question =
      "Los datos de las áreas administrativa, contable y de nómina se reemplazarán por la copia "
      "de respaldo de CopiasREC, " +
      DateWords(kMarkDate) + ".\n¿Desea restaurar la copia?";
  for (const std::string& point : {"message:" + question, std::string("list:La restauración")}) {
    SCOPED_TRACE(point);
    files::test::TestProcess program(CONVERSION_CHILD,
                                     {"station", suite_.string(), "?BTN_RESTAURAR", point});
    EXPECT_TRUE(program.EndedByKill());
    const std::vector<std::string> told = ToldAtStart();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].starts_with("¿Seguro desea salir")) << told[0];
    EXPECT_EQ(Amounts(), changed);
    EXPECT_EQ(ConversionPressed(), "¿Desea ejecutar este proceso?");
  }
}

struct UnusableBackup {
  const char* name;
  void (*spoil)(const fs::path& backup);
  bool copies_whole;  // the copies the restore left beside the data are whole
};

void PrintTo(const UnusableBackup& c, std::ostream* os) { *os << c.name; }

class CutShortRestore : public AmountBackup,
                        public ::testing::WithParamInterface<UnusableBackup> {};

// A restore cut short in its renames, and then no restore can run: the backup's copy of a
// file is missing or cut short, its mark is gone, or its administrative folder is. The
// restore button offers the way on: to finish with the copies left beside the data, which
// gives exactly the backup; when one of those is not whole either, to leave the data as
// they are, named. Either way every job may run after it.
TEST_P(CutShortRestore, OffersTheWayOnThatIsLeft) {
  const std::vector<std::string> backed_up = BackUp();
  ChangeAmounts("1.23");
  StandInFor("mv", 6, "kill");
  Run("?BTN_RESTAURAR");
  ClearStandIn();
  const std::vector<std::string> mix = Amounts();
  ASSERT_NE(mix, backed_up);
  ASSERT_GT(LeftBeside(), 0);
  GetParam().spoil(backup_);
  if (!GetParam().copies_whole) {
    for (const auto& entry : fs::directory_iterator(suite_ / "Dadm")) {
      if (entry.path().extension() == ".rest") {
        fs::resize_file(entry.path(), entry.file_size() / 2);
        break;
      }
    }
  }

  const std::vector<ui::MessageBox> boxes = Run("?BTN_RESTAURAR");
  EXPECT_TRUE(question_.starts_with("La restauración anterior no terminó: reemplazó 5 de los "))
      << question_;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Información");
  if (GetParam().copies_whole) {
    EXPECT_TRUE(question_.ends_with("¿Desea terminar la restauración con esas copias?"))
        << question_;
    EXPECT_EQ(boxes[0].text,
              "La restauración quedó completa con las copias que había junto a los datos.");
    EXPECT_EQ(Amounts(), backed_up);
  } else {
    EXPECT_TRUE(question_.ends_with("¿Desea dejar los datos así?")) << question_;
    EXPECT_EQ(Amounts(), mix);
  }
  EXPECT_EQ(LeftBeside(), 0);
  EXPECT_EQ(ConversionPressed(), "¿Desea ejecutar este proceso?");
  EXPECT_EQ(ToldAtStart().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Backups, CutShortRestore,
    ::testing::Values(
        UnusableBackup{"CopyMissing",
                       [](const fs::path& backup) {
                         fs::remove(DataFile(catalogue::Table::DetMovML, backup / "Dadm"));
                       },
                       true},
        UnusableBackup{"CopyCutShort",
                       [](const fs::path& backup) {
                         const fs::path copy =
                             DataFile(catalogue::Table::DetMovML, backup / "Dadm");
                         fs::resize_file(copy, fs::file_size(copy) / 2);
                       },
                       true},
        UnusableBackup{"Unmarked",
                       [](const fs::path& backup) { fs::remove(backup / kCompletionMark); }, true},
        UnusableBackup{"AreaFolderGone",
                       [](const fs::path& backup) { fs::remove_all(backup / "Dadm"); }, true},
        UnusableBackup{"CopiesBesideNotWholeEither",
                       [](const fs::path& backup) { fs::remove_all(backup / "Dadm"); }, false}),
    ::testing::PrintToStringParamName());

struct LockFileChange {
  const char* name;
  void (*change)(const fs::path& path);
};

const LockFileChange kLockFileChanges[] = {
    {"Deleted", [](const fs::path& path) { fs::remove(path); }},
    {"Renamed", [](const fs::path& path) { fs::rename(path, path.string() + ".viejo"); }},
    {"Replaced",
     [](const fs::path& path) {
       const fs::path copy = path.string() + ".copia";
       fs::copy_file(path, copy);
       fs::rename(copy, path);
     }},
};

struct LockFileCase {
  const char* button;  // the job of the station that holds the suite
  LockFileChange change;
};

// "EJECUTAR_Deleted": the job's button without "?BTN_", and what befell the lock file.
void PrintTo(const LockFileCase& c, std::ostream* os) {
  *os << std::string(c.button).substr(5) << "_" << c.change.name;
}

class LockFileTakenAway : public AmountBackup, public ::testing::WithParamInterface<LockFileCase> {
 protected:
  // Another station presses the conversion's button now and after a moment: it is told
  // that `running` runs, and starts nothing.
  void SecondStationIsRefused(const std::string& running) {
    for (const auto pause : {0ms, 500ms}) {
      std::this_thread::sleep_for(pause);
      const std::string told = ConversionPressed();
      EXPECT_TRUE(told.starts_with("Se está ejecutando una " + running + " en la estación "))
          << told;
    }
  }
};

// The suite's lock file deleted, renamed or replaced while a conversion or a backup runs at
// one station, and another station presses at once and again: it is refused each time, the
// first job ends whole, every amount is converted once, and only one run writes the log.
TEST_P(LockFileTakenAway, LetsNoSecondJobStart) {
  const fs::path lock_file = SuiteHoldPath();
  if (std::string_view(GetParam().button) == "?BTN_EJECUTAR") {
    const TestFolder pristine;
    fs::copy(suite_ / "Dadm", pristine.path() / "Dadm");
    files::test::TestProcess converting(CONVERSION_CHILD,
                                        {"station", suite_.string(), "?BTN_EJECUTAR", "pace:5"});
    const fs::path log = backup_ / "ReconverPROC.log";
    for (int i = 0;
         i < 400 && ReadWholeFile(log).find("Fin del Procesamiento") == std::string::npos &&
         ReadWholeFile(log).find("+Convirtiendo") == std::string::npos;
         ++i) {
      std::this_thread::sleep_for(25ms);
    }
    GetParam().change.change(lock_file);
    SecondStationIsRefused("conversión");
    const std::vector<std::string> told = Told(converting);
    EXPECT_TRUE(EndedWhole(told)) << ::testing::PrintToString(told);
    ExpectConvertedOnce(pristine.path(), suite_);
    const std::string lines = ReadWholeFile(log);
    EXPECT_EQ(lines.find("Comienza el proceso"), lines.rfind("Comienza el proceso"));
    return;
  }
  BackUp();
  ChangeAmounts("1.23");
  const std::vector<std::string> changed = Amounts();
  int call = 0;
  std::unique_ptr<files::test::TestProcess> backing_up =
      StopInScript(GetParam().button, "cp", 3, "pause", &call);
  ASSERT_NE(call, 0);
  GetParam().change.change(lock_file);
  SecondStationIsRefused("copia de respaldo");
  Go();
  // The script's own lines come on the same output as the boxes.
  const std::vector<std::string> told = Told(*backing_up);
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(told.back().starts_with("¿Seguro desea salir")) << told.back();
  for (const std::string& line : told) EXPECT_EQ(line.find("no es confiable"), std::string::npos);
  EXPECT_EQ(Amounts(backup_ / "Dadm"), changed);
  EXPECT_EQ(ConversionPressed(), "¿Desea ejecutar este proceso?");
}

std::vector<LockFileCase> EveryLockFileCase() {
  std::vector<LockFileCase> cases;
  for (const char* button : {"?BTN_EJECUTAR", "?BTN_COPIAR"}) {
    for (const LockFileChange& change : kLockFileChanges) cases.push_back({button, change});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Changes, LockFileTakenAway, ::testing::ValuesIn(EveryLockFileCase()),
                         ::testing::PrintToStringParamName());

// A station whose lock file was deleted, and whose name another program then keeps (one
// that neither waits nor gives way): within seconds its job stops where it can and says
// why. A conversion leaves the rest to a continued run, which converts every amount once; a
// backup is not put in place, and the previous one stays complete.
TEST_F(Stations, AJobWhoseHoldIsLostStopsAndSaysWhy) {
  const std::string lost =
      "El archivo " + SuiteHoldPath() +
      ", que impide que dos estaciones trabajen a la vez con todos los datos, fue borrado o "
      "reemplazado y otra estación lo tomó: la ";
  {
    SCOPED_TRACE("conversion");
    const TestFolder pristine;
    fs::copy(suite_ / "Dadm", pristine.path() / "Dadm");
    files::test::TestProcess converting(CONVERSION_CHILD,
                                        {"station", suite_.string(), "?BTN_EJECUTAR", "pace:20"});
    const fs::path log = backup_ / "ReconverPROC.log";
    for (int i = 0; i < 400 && ReadWholeFile(log).find("+Convirtiendo") == std::string::npos; ++i)
      std::this_thread::sleep_for(25ms);
    fs::remove(SuiteHoldPath());
    files::SuiteHold other;
    files::SuiteJob found;
    ASSERT_EQ(other.Take(SuiteHoldPath(), {}, &found), files::kNoError);
    const std::vector<std::string> told = Told(converting);
    other.Release();
    const auto end = std::find_if(told.begin(), told.end(), [](const std::string& line) {
      return line.starts_with("El proceso terminó, pero no convirtió todo");
    });
    ASSERT_NE(end, told.end()) << ::testing::PrintToString(told);
    EXPECT_NE(end->find(lost + "conversión se detuvo aquí. Ejecute el proceso otra vez"),
              std::string::npos)
        << *end;
    files::test::TestProcess again(CONVERSION_CHILD,
                                   {"station", suite_.string(), "?BTN_EJECUTAR", "continue"});
    const std::vector<std::string> continued = Told(again);
    EXPECT_TRUE(EndedWhole(continued)) << ::testing::PrintToString(continued);
    ExpectConvertedOnce(pristine.path(), suite_);
  }
  {
    SCOPED_TRACE("backup");
    const std::vector<std::string> backed_up = BackUp();
    int call = 0;
    std::unique_ptr<files::test::TestProcess> backing_up =
        StopInScript("?BTN_COPIAR", "cp", 3, "pause", &call);
    ASSERT_NE(call, 0);
    fs::remove(SuiteHoldPath());
    files::SuiteHold other;
    files::SuiteJob found;
    ASSERT_EQ(other.Take(SuiteHoldPath(), {}, &found), files::kNoError);
    std::this_thread::sleep_for(3s);
    Go();
    const std::vector<std::string> told = Told(*backing_up);
    other.Release();
    const auto end = std::find_if(told.begin(), told.end(), [](const std::string& line) {
      return line.starts_with("La copia de respaldo no es confiable:");
    });
    ASSERT_NE(end, told.end()) << ::testing::PrintToString(told);
    EXPECT_NE(end->find("ATENCIÓN: " + lost + "copia de respaldo se detuvo aquí."),
              std::string::npos)
        << *end;
    EXPECT_EQ(Amounts(backup_ / "Dadm"), backed_up);
    EXPECT_EQ(ReadWholeFile(backup_ / kCompletionMark), std::string(kMarkDate) + "\r\n");
  }
}

// A job's last box left open at one station: the hold is free already, and another station
// may run its job.
TEST_F(Stations, AJobsLastBoxLeftOpenHoldsNothing) {
  struct Case {
    const char* button;
    const char* box;
  };
  for (const Case c : {Case{"?BTN_EJECUTAR", "Fin del proceso"},
                       Case{"?BTN_COPIAR", "La copia de respaldo no es confiable"}}) {
    SCOPED_TRACE(c.button);
    if (std::string_view(c.button) == "?BTN_COPIAR") StandInFor("cp", 3, "fail");
    files::test::TestProcess first(
        CONVERSION_CHILD, {"station", suite_.string(), c.button, std::string("wait:") + c.box});
    // The script's lines and empty ones come before.
    std::string line = first.ReadLine();
    for (int i = 0; i < 100 && line != "waiting"; ++i) line = first.ReadLine();
    ClearStandIn();
    ASSERT_EQ(line, "waiting");
    SuiteJobTurn second;
    EXPECT_EQ(second.Take(SuiteJobKind::kBackup), "");
  }
}

class PromotionKilled : public AmountBackup, public ::testing::WithParamInterface<int> {};

// A backup killed at each rename of its completion and promotion: the next start puts a
// backup marked complete in place and says it is complete, with its date to the second;
// one killed before its mark says it did not finish, with the previous backup kept. Either
// way CopiasREC holds one whole backup and no staging folder.
TEST_P(PromotionKilled, TheNextStartSaysWhichBackupThereIs) {
  const std::vector<std::string> backed_up = BackUp();
  ChangeAmounts("1.23");
  const std::vector<std::string> changed = Amounts();
  files::test::TestProcess program(CONVERSION_CHILD, {"station", suite_.string(), "?BTN_COPIAR",
                                                      "rename:" + std::to_string(GetParam())});
  ASSERT_TRUE(program.EndedByKill());
  const std::vector<std::string> told = ToldAtStart();
  ASSERT_EQ(told.size(), 2u);
  if (GetParam() == 1) {
    EXPECT_TRUE(told[0].ends_with(
        " no terminó. La copia de respaldo completa que hay en CopiasREC es la del 05/03/2026 a las "
        "14:07. Repita la copia de respaldo antes de convertir."))
        << told[0];
    EXPECT_EQ(Amounts(backup_ / "Dadm"), backed_up);
  } else {
    EXPECT_TRUE(std::regex_search(
        told[0], std::regex(std::string("^La copia de respaldo que comenzó el ") + kStarted +
                            " quedó completa al iniciar el programa: es la copia de respaldo del "
                            "[0-9]{2}/[0-9]{2}/[0-9]{4} a las [0-9]{2}:[0-9]{2}:[0-9]{2} que hay "
                            "en CopiasREC\\.$")))
        << told[0];
    EXPECT_EQ(Amounts(backup_ / "Dadm"), changed);
  }
  EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
}

// The mark written under its own name, the six renames of the three areas, the mark put in
// place.
INSTANTIATE_TEST_SUITE_P(Renames, PromotionKilled, ::testing::Range(1, 9));

}  // namespace
}  // namespace app
