// The suite's jobs when a program dies other than alone or at a moment of its own, and
// when two stations meet: real programs (conversion_child's "station") ended every way a
// person or the system ends them, their lock file taken away, their last box left open.
// After each, no file changes, no amount is undone or converted twice, no state refuses
// every job, and each station is told what is true.
#include "app/suite_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/backup_set.h"
#include "app/ejecuta_bckrest.h"
#include "app/ejecuta_proceso.h"
#include "app/suite_fixture.h"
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

// The lines a station printed, a box a line, until it ends.
std::vector<std::string> Told(files::test::TestProcess& station) {
  std::vector<std::string> told;
  for (std::string line = station.ReadLine(); !line.empty(); line = station.ReadLine())
    told.push_back(line);
  return told;
}

constexpr const char* kStarted =
    "[0-9]{2}/[0-9]{2}/[0-9]{4} a las [0-9]{2}:[0-9]{2}[AP]M en la estación [^ ]+";

struct KilledJob {
  const char* button;
  Ending ending;
};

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
                         [](const ::testing::TestParamInfo<KilledJob>& info) {
                           std::string name = std::string(info.param.button).substr(5) + "_" +
                                              runtime::test::EndingName(info.param.ending);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The program and everything in its process group killed while its restore puts the
// copies in place: what it replaced stays replaced, nothing else changes, and the next
// start names the mix. Nothing but a restore runs; the repeated restore brings back exactly
// the backup, and a conversion after it stays converted.
TEST_F(AmountBackup, ARestoreKilledWithItsGroupInItsRenamesIsRepeatedAndNothingUndoesLaterWork) {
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
  EXPECT_NE(std::find(run.begin(), run.end(), "Fin del proceso"), run.end())
      << ::testing::PrintToString(run);
  const std::vector<std::string> converted = Amounts();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(Amounts(), converted);
  files::test::TestProcess check(CONVERSION_CHILD,
                                 {"converted-once", pristine.path().string(), suite_.string()});
  const std::vector<std::string> differing = Told(check);
  EXPECT_EQ(check.Wait(), 0) << ::testing::PrintToString(differing);
}

// Killed at the restore's question, or after it while it holds the files before the first
// copy: no job is left recorded, the next start says nothing of it, and every job runs.
TEST_F(AmountBackup, ARestoreKilledBeforeItsCopiesLeavesNothingUnfinished) {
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
    [](const ::testing::TestParamInfo<UnusableBackup>& info) { return info.param.name; });

}  // namespace
}  // namespace app
