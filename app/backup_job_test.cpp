// The backup and the restore as jobs with no window watching them, as the backup window
// runs them (the restore answered "Si"): the real scripts (their sh ports) and stand-ins
// for the logs and failures the real ones do not give, a second process that writes the
// data, a failing disk. What the job copies, what it holds, which backup it leaves in
// place, and the faults its end tells of.
#include "app/backup_job.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/backup_set.h"
#include "app/testing/jobs_fixture.h"
#include "catalogue/generated/tables.h"
#include "platform/files/errors.h"
#include "platform/files/file_check.h"
#include "platform/files/test_process.h"
#include "platform/files/test_table.h"
#include "platform/runtime/command.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/fault_env.h"
#include "platform/runtime/test_support.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

using namespace app::test;

// How the faults tell the date of the test's complete backup (kMarkDate).
constexpr const char* kPreviousBackupLine =
    "La copia de respaldo anterior, del 05/03/2026 a las 14:07, sigue completa en CopiasREC.";
constexpr const char* kNoPreviousBackupLine =
    "No hay en CopiasREC una copia de respaldo anterior completa.";
constexpr const char* kRestoredBackupLine =
    "La copia de respaldo, del 05/03/2026 a las 14:07, sigue completa en CopiasREC: puede restaurarla de nuevo.";
constexpr const char* kBackupUnsound = "La copia de respaldo no es confiable:";
constexpr const char* kRestoreUnsound = "La restauración no es confiable:";

bool Sound(const fs::path& path) {
  std::string detail;
  return files::CheckRecordFile(path.string(), &detail) == 0;
}

class BackupJobTest : public BackupFolders {
 protected:
  // A backup that must go well, its mark dated kMarkDate.
  void Backup() {
    const JobEnd end = RunJob(kBackupScript);
    ASSERT_EQ(end.refusal + end.Told(), "");
    WriteWholeFile(Mark(), std::string(kMarkDate) + "\r\n");
  }

  // Runs the job of `script` between spoil() and mend().
  static JobEnd RunBetween(const BackupScript& script, const std::function<void()>& spoil,
                           const std::function<void()>& mend) {
    spoil();
    JobEnd end = RunJob(script);
    mend();
    return end;
  }
};

// Every record file of the three areas goes into the backup and comes back, byte for byte,
// through folders with a blank and an accent in their names; each job reads its script's
// log once the script has ended.
TEST_F(BackupJobTest, BackupAndRestoreCopyEveryFileBothWays) {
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
  const JobEnd backup = RunJob(kBackupScript);
  EXPECT_EQ(backup.refusal + backup.Told(), "");
  EXPECT_EQ(backup.report.running, 1);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(ReadWholeFile(program_ / "CopiasREC" / copies[i] / files[i].filename()), bytes[i])
        << files[i];
    WriteWholeFile(files[i], "cambiado");
  }
  const JobEnd restore = RunJob(kRestoreScript);
  EXPECT_EQ(restore.refusal + restore.Told(), "");
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(ReadWholeFile(files[i]), bytes[i]) << files[i];

  ASSERT_EQ(backup.report.log.size(), 12u);
  EXPECT_EQ(backup.report.log, LogLines("ReconverBCK.log"));
  EXPECT_EQ(backup.report.log[0], "Copiando archivos de Administrativo");
  EXPECT_EQ(backup.report.log[6], files[1].string());
  EXPECT_EQ(backup.report.log[10], files[2].string());
  ASSERT_EQ(restore.report.log.size(), 12u);
  EXPECT_EQ(restore.report.log, LogLines("ReconverREST.log"));
  EXPECT_EQ(restore.report.log[4], "Restaurando archivos de Contabilidad");
}

// The real scripts made to fail: the end names the files and the script's exit code, and
// after a backup what became of the previous one; no staging folder is left, and the
// complete backup keeps its mark.
TEST_F(BackupJobTest, FailedScriptSaysWhyTheResultIsNotSound) {
  Backup();
  struct Case {
    const char* name;
    const BackupScript& script;
    std::function<void()> spoil, mend;
    std::function<std::vector<std::string>()> faults;
    size_t log_lines;
  };
  const Case cases[] = {
      {"a data folder missing", kBackupScript, [&] { fs::rename(areas_[1], suite_ / "aparte"); },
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
       12},
      {"a copy that cannot be written", kBackupScript, [&] { StandInFor("cp", 1, "fail"); },
       [&] { ClearStandIn(); },
       [&] {
         return std::vector<std::string>{
             "ATENCIÓN: El archivo " + StagedParameCopy().string() + " tiene " +
                 std::to_string(fs::file_size(parame_) / 2) + " bytes y su original " +
                 parame_.string() + " tiene " + std::to_string(fs::file_size(parame_)) + " bytes.",
             "RESBACK.sh terminó con el código 1; su registro dice qué no se copió.",
             kPreviousBackupLine};
       },
       12},
      // Nothing is replaced, so every live file still matches its copy in size.
      {"a copy that cannot be written for the restore", kRestoreScript,
       [&] { StandInFor("cp", 2, "fail"); }, [&] { ClearStandIn(); },
       [&] {
         return std::vector<std::string>{
             "RESREST.sh terminó con el código 1; su registro dice qué no se copió.",
             kRestoredBackupLine};
       },
       13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JobEnd end = RunBetween(c.script, c.spoil, c.mend);
    ASSERT_EQ(end.refusal, "");
    EXPECT_EQ(end.report.log.size(), c.log_lines) << end.Told();
    EXPECT_EQ(end.outcome.heading,
              c.script.direction == Direction::Backup ? kBackupUnsound : kRestoreUnsound);
    EXPECT_EQ(end.outcome.faults, c.faults());
    EXPECT_FALSE(fs::exists(program_ / "CopiasREC" / kStagingFolder));
    EXPECT_EQ(ReadWholeFile(Mark()), std::string(kMarkDate) + "\r\n");
  }
}

// The real scripts failing for one cause: the end says that cause once, first, with what
// to do, and lists none of the files it left uncopied. The program read its data paths at
// start-up; Sorvane.ini or the folders change after.
TEST_F(BackupJobTest, ScriptThatFailsForOneCauseSaysItOnce) {
  Backup();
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
    const BackupScript& script;
    std::function<void()> spoil, mend;
    std::function<std::string()> cause;
    const char* exit_line;  // the line on the script's exit code after the cause, if any
  };
  const Case cases[] = {
      {"the payroll key missing", kBackupScript, [&] { settings_with(areas_[1].string(), ""); },
       [&] { WriteWholeFile(settings, kept_settings); },
       [] {
         return "ATENCIÓN: RESBACK.sh no encontró la clave RutaDatosNomina en la sección [Sistemas] de "
                "Sorvane.ini, y no copió el área de nómina. Escríbala en Sorvane.ini, guardado como texto "
                "ANSI con fines de línea CR LF, y repita la copia de respaldo.";
       },
       nullptr},
      {"a key that names no folder", kBackupScript,
       [&] { settings_with((suite_ / "ninguna").string(), areas_[2].string()); },
       [&] { WriteWholeFile(settings, kept_settings); },
       [&] {
         return "ATENCIÓN: No existe la carpeta de datos " + (suite_ / "ninguna").string() +
                " del área contable, que nombra la clave RutaDatosContabilidad de Sorvane.ini, y RESBACK.sh no "
                "copió esa área. Corrija la clave o devuelva la carpeta a su lugar, y repita la copia de "
                "respaldo.";
       },
       "RESBACK.sh terminó con el código 1; su registro dice qué no se copió."},
      {"the administrative key written with two folders", kBackupScript,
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
      {"a read-only CopiasREC", kBackupScript,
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
      {"CopiasREC missing", kBackupScript, [&] { fs::rename(backup, suite_ / "CopiasREC.aparte"); },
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
      {"the payroll key missing for the restore", kRestoreScript,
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
    const JobEnd end = RunBetween(c.script, c.spoil, c.mend);
    const bool is_backup = c.script.direction == Direction::Backup;
    const bool backup_gone = std::string_view(c.name) == "CopiasREC missing";
    std::vector<std::string> faults = {c.cause()};
    if (c.exit_line != nullptr) faults.push_back(c.exit_line);
    faults.push_back(is_backup ? (backup_gone ? kNoPreviousBackupLine : kPreviousBackupLine)
                               : kRestoredBackupLine);
    ASSERT_EQ(end.refusal, "");
    EXPECT_EQ(end.outcome.heading, is_backup ? kBackupUnsound : kRestoreUnsound);
    EXPECT_EQ(end.outcome.faults, faults);
    if (is_backup && !backup_gone) {
      EXPECT_EQ(ReadWholeFile(Mark()), std::string(kMarkDate) + "\r\n");
    }
  }
}

// A script that ends well but leaves a copy short, or ends badly without a log: the end
// says so, and the job tells of no log that a box would show first.
TEST_F(BackupJobTest, ScriptsWordIsNotTakenForIt) {
  fs::copy_file(program_ / "RESBACK.sh", program_ / "RESBACK_real.sh");
  WriteWholeFile(program_ / "RESBACK.sh",
                 "sh ./RESBACK_real.sh \"$@\" && : > '" + StagedParameCopy().string() + "'\n");
  JobEnd end = RunJob(kBackupScript);
  EXPECT_EQ(end.Told(), std::string(kBackupUnsound) + "\nATENCIÓN: El archivo " +
                            StagedParameCopy().string() + " tiene 0 bytes y su original " +
                            parame_.string() + " tiene " + std::to_string(fs::file_size(parame_)) +
                            " bytes.\n" + kNoPreviousBackupLine);
  EXPECT_FALSE(fs::exists(Mark()));

  StandIn("RESBACK.sh", "rm -f CopiasREC/ReconverBCK.log; exit 3\n");
  end = RunJob(kBackupScript);
  EXPECT_FALSE(end.outcome.log_missing);
  EXPECT_TRUE(end.report.log.empty());
  EXPECT_EQ(
      end.outcome.faults,
      (std::vector<std::string>{
          "ATENCIÓN: RESBACK.sh no pudo escribir su registro ReconverBCK.log en la carpeta " +
              (program_ / "CopiasREC").string() +
              ". Compruebe que se puede escribir en esa carpeta y repita la copia de respaldo.",
          "RESBACK.sh terminó con el código 3.", kPreviousBackupLine}));
}

// Another station writes the file while the job would run: nothing runs, the refusal
// names the file, and the file keeps every record, sound.
TEST_F(BackupJobTest, FileThatAnotherStationWritesStopsBothJobs) {
  ASSERT_NO_FATAL_FAILURE(Backup());
  const std::vector<std::string> backed_up = files::test::RecordsOf(ParameCopy().string());
  ASSERT_EQ(backed_up.size(), 3000u);
  fs::remove(Log("ReconverBCK.log"));
  fs::remove(ParameCopy());
  for (const BackupScript* script : {&kBackupScript, &kRestoreScript}) {
    SCOPED_TRACE(script->log_name);
    const std::string copy = ReadWholeFile(ParameCopy());
    {
      Writer writer(parame_);
      const JobEnd end = RunJob(*script);
      EXPECT_EQ(end.refusal + end.outcome.refusal,
                "El archivo " + parame_.string() +
                    " está abierto en otra estación.\nCierre los programas del sistema en todas "
                    "las estaciones y vuelva a intentarlo.");
      EXPECT_TRUE(end.report.log.empty());
      EXPECT_FALSE(fs::exists(Log(script->log_name)));
    }
    // Its next opener plays back what the killed writer left half done; then it is sound.
    EXPECT_EQ(files::test::RecordsOf(parame_.string()).size(), backed_up.size());
    EXPECT_TRUE(Sound(parame_));
    EXPECT_EQ(ReadWholeFile(ParameCopy()), copy);          // neither copied nor restored
    WriteWholeFile(ParameCopy(), ReadWholeFile(parame_));  // the restore's turn needs a copy
  }
}

// A station that starts writing while the script copies cannot open the file, and the
// copy passes the check.
TEST_F(BackupJobTest, FilesStayHeldWhileTheScriptCopies) {
  fs::copy_file(program_ / "RESBACK.sh", program_ / "RESBACK_copia.sh");
  WriteWholeFile(program_ / "RESBACK.sh",
                 std::string(FILES_TEST_HELPER) + " rewrite '" + parame_.string() +
                     "' > /dev/null; echo $? > escritor\nexec sh ./RESBACK_copia.sh \"$@\"\n");
  const JobEnd end = RunJob(kBackupScript);
  EXPECT_EQ(end.refusal + end.Told(), "");
  EXPECT_EQ(ReadWholeFile(program_ / "escritor"), "1\n");  // the writer's open was refused
  EXPECT_EQ(end.report.log, LogLines("ReconverBCK.log"));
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
TEST_F(BackupJobTest, RestoreAfterACrashedRunGivesExactlyTheBackup) {
  ASSERT_NO_FATAL_FAILURE(Backup());
  const std::vector<std::string> backed_up = files::test::RecordsOf(ParameCopy().string());
  ASSERT_EQ(backed_up.size(), 3000u);
  const fs::path journal = parame_.string() + "-journal";
  ASSERT_TRUE(files::test::KillWriterMidTransaction(FILES_TEST_HELPER, parame_.string()));

  const JobEnd end = RunJob(kRestoreScript);
  EXPECT_EQ(end.refusal + end.Told(), "");
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(files::test::RecordsOf(parame_.string()), backed_up);
  EXPECT_TRUE(Sound(parame_));
}

// A damaged data file gives a damaged copy: the end names it, says the backup is not sound,
// and the previous one stays. A damaged copy in the complete backup is not restored, and the
// data stay as they are.
TEST_F(BackupJobTest, DamagedCopyIsReportedAndNotRestored) {
  ASSERT_NO_FATAL_FAILURE(Backup());
  const std::string sound_copy = ReadWholeFile(ParameCopy());
  {
    const auto middle = static_cast<std::streamoff>(fs::file_size(parame_) / 2);
    std::fstream f(parame_, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(middle);
    f << std::string(4000, '\0');
  }
  const std::string damaged = ReadWholeFile(parame_);
  const JobEnd backup = RunJob(kBackupScript);
  EXPECT_EQ(backup.outcome.heading, kBackupUnsound);
  ASSERT_EQ(backup.outcome.faults.size(), 2u);
  EXPECT_TRUE(backup.outcome.faults[0].starts_with(
      "ATENCIÓN: El archivo " + StagedParameCopy().string() + " no pasó la comprobación ("))
      << backup.outcome.faults[0];
  EXPECT_EQ(backup.outcome.faults[1], kPreviousBackupLine);
  EXPECT_EQ(backup.report.log, LogLines("ReconverBCK.log"));
  EXPECT_EQ(ReadWholeFile(ParameCopy()), sound_copy);

  WriteWholeFile(ParameCopy(), damaged);
  const JobEnd restore = RunJob(kRestoreScript);
  EXPECT_TRUE(restore.refusal.starts_with(
      "La copia de respaldo está dañada y no se restauró nada:\nATENCIÓN: El archivo " +
      ParameCopy().string() + " no pasó la comprobación ("))
      << restore.refusal;
  EXPECT_FALSE(fs::exists(Log("ReconverREST.log")));
  EXPECT_EQ(ReadWholeFile(parame_), damaged);
}

class BackupJobAmounts : public AmountBackup {};

// A backup killed between two files or inside one leaves the previous backup whole, the
// end says so with its date, and a restore brings back exactly the previous backup.
TEST_F(BackupJobAmounts, BackupCutShortLeavesThePreviousOneWhole) {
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
    const JobEnd end = RunJob(kBackupScript);
    ClearStandIn();
    EXPECT_EQ(end.outcome.heading, kBackupUnsound);
    EXPECT_TRUE(
        end.Told().ends_with("\nRESBACK.sh terminó con el código 137; su registro dice qué no se "
                             "copió.\n" +
                             std::string(kPreviousBackupLine)))
        << end.Told();
    EXPECT_EQ(end.Told().find(" bytes y su original ") != std::string::npos, c.copy_short)
        << end.Told();
    EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
    EXPECT_EQ(ReadWholeFile(Mark()), std::string(kMarkDate) + "\r\n");
  }
  const JobEnd restore = RunJob(kRestoreScript);
  EXPECT_EQ(restore.refusal + restore.Told(), "");
  EXPECT_EQ(restore.date, kMarkDate);
  EXPECT_EQ(Amounts(), backed_up);
}

// A backup onto a full disk (a small file system mounted over CopiasREC) leaves the
// previous backup whole, and the end says so.
TEST_F(BackupJobAmounts, BackupOntoAFullDiskLeavesThePreviousOneWhole) {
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
  ASSERT_NO_FATAL_FAILURE(suite_folder_.Install());
  const std::vector<std::string> backed_up = BackUp();
  ChangeAmounts("1.23");
  const JobEnd end = RunJob(kBackupScript);
  const std::string full = std::string(kBackupUnsound) + "\nATENCIÓN: El disco de " +
                           (backup_ / kStagingFolder / "Dadm").string() +
                           "/ está lleno: no queda espacio para las copias.\n";
  const std::string told = end.Told();
  EXPECT_EQ(told.rfind(full, 0), 0u) << told;
  EXPECT_EQ(told.find("está lleno", full.size()), std::string::npos) << told;  // once
  EXPECT_NE(told.find(" bytes y su original "), std::string::npos) << told;
  EXPECT_TRUE(
      told.ends_with("\nRESBACK.sh terminó con el código 1; su registro dice qué no se "
                     "copió.\n" +
                     std::string(kPreviousBackupLine)))
      << told;
  EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
  const JobEnd restore = RunJob(kRestoreScript);
  EXPECT_EQ(restore.refusal + restore.Told(), "");
  EXPECT_EQ(Amounts(), backed_up);
}

// A restore without a complete backup, or from one that has no copy of a live file, is
// refused before it runs, and changes nothing.
TEST_F(BackupJobAmounts, RestoreIsRefusedWithoutACompleteBackupOfEveryFile) {
  ChangeAmounts("1.23");
  const std::vector<std::string> changed = Amounts();
  EXPECT_EQ(RunJob(kRestoreScript).refusal,
            "La copia de respaldo de CopiasREC no está completa; no se restauró nada.");

  BackUp();
  ChangeAmounts("4.56");
  const std::vector<std::string> later = Amounts();
  const std::string detmov = DataFile(catalogue::Table::DetMovML, suite_ / "Dadm");
  const std::string cpdocu = DataFile(catalogue::Table::CpdocuML, suite_ / "Dadm");
  fs::remove(DataFile(catalogue::Table::DetMovML, backup_ / "Dadm"));
  fs::remove(DataFile(catalogue::Table::CpdocuML, backup_ / "Dadm"));
  const std::string first = std::min(detmov, cpdocu), second = std::max(detmov, cpdocu);
  EXPECT_EQ(
      RunJob(kRestoreScript).refusal,
      "La copia de respaldo no tiene copia de estos archivos de datos, y no se restauró nada:\n" +
          first + "\n" + second);
  EXPECT_FALSE(fs::exists(backup_ / "ReconverREST.log"));
  EXPECT_EQ(Amounts(), later);
  EXPECT_NE(later, changed);
}

// A restore killed between its renames leaves a mix; the next restore brings back exactly
// the backup, and nothing is left beside the live files.
TEST_F(BackupJobAmounts, RestoreKilledBetweenRenamesIsMadeWholeByTheNext) {
  const std::vector<std::string> backed_up = BackUp();
  ChangeAmounts("1.23");
  const std::vector<std::string> changed = Amounts();
  StandInFor("mv", 6, "kill");
  const JobEnd killed = RunJob(kRestoreScript);
  ClearStandIn();
  EXPECT_EQ(killed.Told(), std::string(kRestoreUnsound) +
                               "\nRESREST.sh terminó con el código 137; su registro dice qué no se "
                               "copió.\n" +
                               kRestoredBackupLine);
  const std::vector<std::string> mix = Amounts();
  EXPECT_NE(mix, backed_up);
  EXPECT_NE(mix, changed);
  EXPECT_GT(LeftBeside(), 0);

  const JobEnd again = RunJob(kRestoreScript);
  EXPECT_EQ(again.refusal + again.Told(), "");
  EXPECT_EQ(Amounts(), backed_up);
  EXPECT_EQ(LeftBeside(), 0);
}

// A backup marked complete whose promotion was cut short is put in place before the next
// restore, which brings it back with its own date.
TEST_F(BackupJobAmounts, BackupLeftHalfPromotedIsPutInPlaceBeforeTheRestore) {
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

  const JobEnd restore = RunJob(kRestoreScript);
  EXPECT_EQ(restore.refusal + restore.Told(), "");
  EXPECT_EQ(restore.date, "11/12/2026 10:35");
  EXPECT_EQ(Amounts(), staged);
  EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
}

// The backup's own checks meet a failing disk through the Env installed for the whole
// program: a copy that cannot be read back, then a promotion whose rename fails. The end
// says what happened each time, and no backup is lost: the previous one stays whole, and a
// complete one that could not take its place does so before the next restore.
TEST_F(BackupJobAmounts, ChecksThatMeetAFailingDiskSayWhatHappenedAndLoseNoBackup) {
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
  JobEnd end = RunJob(kBackupScript);
  EXPECT_EQ(end.Told(), std::string(kBackupUnsound) + "\nATENCIÓN: No se copió el archivo " +
                            source + " en " + copy + ".\n" + kPreviousBackupLine);
  EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
  disk.Clear();
  end = RunJob(kRestoreScript);
  EXPECT_EQ(end.refusal + end.Told(), "");
  EXPECT_EQ(Amounts(), backed_up);

  ChangeAmounts("4.56");
  const std::vector<std::string> changed = Amounts();
  disk.Fail("DCon01.anterior", runtime::test::FaultEnv::Fault::kRenameError);
  end = RunJob(kBackupScript);
  EXPECT_EQ(end.Told().rfind(
                "La copia de respaldo está completa en " + (backup_ / kStagingFolder).string() +
                    ", pero no se pudo poner en lugar de la anterior; se hará antes de la "
                    "próxima copia o restauración:\nNo se pudo mover la carpeta " +
                    (backup_ / "DCon01").string() + " a ",
                0),
            0u)
      << end.Told();
  disk.Clear();
  ChangeAmounts("7.89");
  end = RunJob(kRestoreScript);
  EXPECT_EQ(end.refusal + end.Told(), "");
  EXPECT_EQ(Amounts(), changed);
  EXPECT_FALSE(fs::exists(backup_ / kStagingFolder));
}

}  // namespace
}  // namespace app
