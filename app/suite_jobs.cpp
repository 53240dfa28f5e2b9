/*
 * Keeps the suite-wide conversion, backup and restore to one station at a time through a hold file
 * beside the parameters record. SuiteJobTurn::Take builds this job's record (name, station, time),
 * takes the hold and reads back what the file held before. Start records the job as under way.
 * Finish clears that record; Cancel writes back what was found; Release lets go and leaves any
 * record in place. An unfinished restore blocks every other job, unless it replaced no file, in
 * which case its leftovers are removed. UnfinishedJobNotice takes the hold with an empty job at
 * start-up and reports a leftover restore or backup.
 */
#include "app/suite_jobs.h"

#include <optional>
#include <string>

#include "app/backup_areas.h"
#include "app/backup_set.h"
#include "app/file_code_text.h"
#include "app/globals.h"
#include "app/parameters_record.h"
#include "app/restore_left.h"
#include "catalogue/disk_names.h"
#include "platform/files/errors.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/host_name.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

constexpr const char* kHoldFileName = "RECONVERSION.LCK";

// The jobs as the hold's file names them, which are also the words of the messages.
constexpr const char* kConversion = "conversión";
constexpr const char* kBackup = "copia de respaldo";
constexpr const char* kRestore = "restauración";

// found.job is compared with these same strings, so the words written here are what another
// station later recognises in the file.
const char* JobName(SuiteJobKind job) {
  switch (job) {
    case SuiteJobKind::kConversion: return kConversion;
    case SuiteJobKind::kBackup: return kBackup;
    case SuiteJobKind::kRestore: return kRestore;
  }
  // Reached only by a value outside the enum's three cases.
  return kConversion;
}

// The station's name in the suite's settings, else the computer's.
std::string StationName() {
  // The station setting comes first, then the host name; if both are empty, "desconocida" is used.
  const std::string station(runtime::Clip(GLO::ESTACION.value()));
  if (!station.empty()) return station;
  const std::string host = runtime::HostName();
  return host.empty() ? "desconocida" : host;
}

std::string Now() {
  return runtime::FormatDate(runtime::Today(), "D06") + " a las " +
         runtime::FormatTime(runtime::Clock(), "T3");
}

// "La restauración que comenzó el 12/12/2026 a las 07:05AM en la estación CAJA01"
std::string Described(const files::SuiteJob& job) {
  return "La " + job.job + " que comenzó el " + job.since + " en la estación " + job.station;
}

// Why the hold's file could not be used.
std::string HoldFault(int rc, const std::string& path) {
  // Any code not listed is put down to the disk or share being unable to lock the file.
  switch (rc) {
    case files::kFileNotFound:
    case files::kPathNotFound: return "no existe la carpeta " + runtime::FolderOf(path);
    case files::kAccessDenied: return "no hay permiso para crearlo o escribir en él";
    default: return "el disco o la carpeta compartida no permite bloquearlo";
  }
}

// A restore left unfinished that replaced nothing is no restore to repeat: what it left
// beside the data goes, and so does its record. True when that was so.
bool SettledUntouchedRestore(files::SuiteHold& hold) {
  const RestoreLeft left = ReadRestoreLeft();
  // Nothing is touched unless the leftover record is known and lists no replaced file.
  if (!left.known || !left.replaced.empty()) return false;
  // The hold's record is cleared before the copies and the targets are removed.
  hold.Record({});
  RemoveCopiesBeside(left);
  ForgetRestoreTargets();
  return true;
}

}  // namespace

std::string SuiteHoldPath() { return BesideParameters(kHoldFileName); }

std::string RestoreToRepeat(const files::SuiteJob& job) {
  const RestoreLeft left = ReadRestoreLeft();
  const std::string mix =
      left.known
          ? " no terminó: reemplazó " + ReplacedWords(left) + ", y los demás quedaron como estaban."
          : " no terminó: los datos pueden estar en parte restaurados y en parte no.";
  return Described(job) + mix +
         " Repita la restauración antes de cualquier otra cosa; si la copia de respaldo de "
         "CopiasREC ya no sirve, la restauración le ofrecerá cómo terminar.";
}

std::string SuiteJobTurn::Take(SuiteJobKind job) {
  // Any hold kept from an earlier Take is let go first, so the hold is taken fresh every time.
  Release();
  const std::string path = SuiteHoldPath();
  // This job's record is built before taking, so the hold is taken in its name.
  running_ = {JobName(job), StationName(), Now()};
  files::SuiteJob found;
  const int rc = hold_.Take(path, running_, &found);
  if (rc == files::kFileLocked) {
    // An empty found.job means the holder's file gave no job, so a generic line is shown.
    const std::string running = found.job.empty()
                                    ? "Otra estación está trabajando con los datos en este momento."
                                    : "Se está ejecutando una " + found.job + " en la estación " +
                                          found.station + ", desde el " + found.since + ".";
    return running +
           "\nMientras tanto ninguna estación puede convertir, copiar ni restaurar los datos: espere a que "
           "termine y vuelva a intentarlo.";
  }
  if (rc != files::kNoError) {
    return "No se pudo reservar el archivo " + path +
           ", que impide que dos estaciones trabajen a la vez con todos los datos: " +
           HoldFault(rc, path) + ".";
  }
  // A restore that replaced nothing is settled here and cleared from `found`, so it neither blocks
  // this job nor makes AfterUnfinishedRestore true.
  if (found.job == kRestore && SettledUntouchedRestore(hold_)) found = {};
  // Only a new restore may go ahead after a real unfinished one. The refusal is built and found_
  // is kept before the hold is released.
  if (found.job == kRestore && job != SuiteJobKind::kRestore) {
    const std::string refusal = RestoreToRepeat(found);
    found_ = found;
    Release();
    return refusal;
  }
  found_ = found;
  started_ = false;
  return {};
}

bool SuiteJobTurn::AfterUnfinishedRestore() const { return found_.job == kRestore; }

void SuiteJobTurn::Start() {
  started_ = true;
  // From here on, the file keeps this job as the record that a later Take or UnfinishedJobNotice
  // finds.
  hold_.Record(running_);
}

void SuiteJobTurn::Finish() {
  // Does nothing when no hold is held, for example after a refused Take or a second call.
  if (!hold_.held()) return;
  hold_.Record({});
  started_ = false;
  Release();
}

void SuiteJobTurn::Cancel() {
  // Only after Start is the old record written back; for example, a restore being repeated stays
  // recorded as unfinished.
  if (started_) hold_.Record(found_);
  started_ = false;
  Release();
}

std::string SuiteJobTurn::LostLine() const {
  return "El archivo " + SuiteHoldPath() +
         ", que impide que dos estaciones trabajen a la vez con todos los datos, fue borrado o "
         "reemplazado y otra estación lo tomó: la " +
         running_.job + " se detuvo aquí.";
}

void SuiteJobTurn::Release() {
  if (!hold_.held()) return;
  // The announcement is cleared only while the hold is still kept. The record is left as it is, so
  // a started job stays unfinished.
  if (hold_.Kept()) hold_.Announce({});
  started_ = false;
  hold_.Release();
}

std::string UnfinishedJobNotice() {
  files::SuiteHold hold;
  files::SuiteJob found;
  // Any failure to take the hold, including another station holding it, yields no notice.
  if (hold.Take(SuiteHoldPath(), {}, &found) != files::kNoError) return {};
  if (found.job == kRestore) {
    if (!SettledUntouchedRestore(hold)) return RestoreToRepeat(found);
    return Described(found) +
           " no terminó, pero no llegó a reemplazar ningún archivo de datos: los datos están como "
           "estaban antes de ella.";
  }
  // Only a restore or a backup is reported; a leftover conversion gives no notice.
  if (found.job != kBackup) return {};
  // The backup's record is cleared first, so this notice is shown only once.
  hold.Record({});
  // A backup marked complete whose promotion was cut short is put in place first.
  BackupSet backups(runtime::JoinPath(runtime::CurrentFolder(), kBackupFolder));
  const bool promoting = backups.Promoting();
  std::string detail;
  // promoted is true only when a promotion was pending and RollForward succeeded.
  const bool promoted = backups.RollForward(&detail) == files::kNoError && promoting;
  // Copies staged and never marked complete are of no use.
  if (!promoting) backups.DropStaging();
  const std::optional<std::string> date = backups.CompleteDate();
  // The backup is called complete only if it was promoted just now and a complete date exists;
  // otherwise the message asks for the backup to be repeated.
  if (promoted && date) {
    return Described(found) + " quedó completa al iniciar el programa: es la copia de respaldo " +
           DateWords(*date) + " que hay en CopiasREC.";
  }
  const std::string kept =
      date ? "La copia de respaldo completa que hay en CopiasREC es la " + DateWords(*date) + "."
           : "No hay en CopiasREC ninguna copia de respaldo completa.";
  return Described(found) + " no terminó. " + kept +
         " Repita la copia de respaldo antes de convertir.";
}

}  // namespace app
