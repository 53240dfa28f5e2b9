#include "app/suite_jobs.h"

#include <optional>
#include <string>

#include "app/backup_areas.h"
#include "app/backup_set.h"
#include "app/globals.h"
#include "catalogue/disk_names.h"
#include "platform/files/errors.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/host_name.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

// Beside the parameters record, in the administrative data folder, which every station
// that converts shares: the program folders (and their CopiasREC) may be one per station.
constexpr const char* kHoldFileName = "RECONVERSION.LCK";

// The jobs as the hold's file names them, which are also the words of the messages.
constexpr const char* kConversion = "conversión";
constexpr const char* kBackup = "copia de respaldo";
constexpr const char* kRestore = "restauración";

const char* JobName(SuiteJobKind job) {
  switch (job) {
    case SuiteJobKind::kConversion: return kConversion;
    case SuiteJobKind::kBackup: return kBackup;
    case SuiteJobKind::kRestore: return kRestore;
  }
  return kConversion;
}

// The station's name in the suite's settings, else the computer's.
std::string StationName() {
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

std::string RestoreToRepeat(const files::SuiteJob& job) {
  return Described(job) +
         " no terminó: los datos pueden estar en parte restaurados y en parte no. Repita la restauración "
         "antes de cualquier otra cosa.";
}

}  // namespace

std::string SuiteHoldPath() {
  const std::string parameters = catalogue::DiskName(catalogue::Table::ParameML);
  return parameters.substr(0, parameters.size() - runtime::FileNameOf(parameters).size()) +
         kHoldFileName;
}

std::string SuiteJobTurn::Take(SuiteJobKind job) {
  Release();
  const std::string path = SuiteHoldPath();
  const int rc = hold_.Take(path, &found_);
  if (rc == files::kFileLocked) {
    const std::string running = found_.job.empty()
                                    ? "Otra estación está trabajando con los datos en este momento."
                                    : "Se está ejecutando una " + found_.job + " en la estación " +
                                          found_.station + ", desde el " + found_.since + ".";
    return running +
           "\nMientras tanto ninguna estación puede convertir, copiar ni restaurar los datos: espere a que "
           "termine y vuelva a intentarlo.";
  }
  if (rc != files::kNoError) {
    return "No se pudo reservar el archivo " + path +
           ", que impide que dos estaciones trabajen a la vez con todos los datos (" +
           std::string(files::ErrorText(rc)) + ").";
  }
  if (found_.job == kRestore && job != SuiteJobKind::kRestore) {
    const std::string refusal = RestoreToRepeat(found_);
    hold_.Release();
    return refusal;
  }
  hold_.Record({JobName(job), StationName(), Now()});
  started_ = false;
  return {};
}

void SuiteJobTurn::Finish() {
  if (!hold_.held()) return;
  hold_.Record({});
  found_ = {};
  started_ = false;
  hold_.Release();
}

void SuiteJobTurn::Release() {
  if (!hold_.held()) return;
  if (!started_) hold_.Record(found_);
  started_ = false;
  hold_.Release();
}

std::string UnfinishedJobNotice() {
  files::SuiteHold hold;
  files::SuiteJob found;
  if (hold.Take(SuiteHoldPath(), &found) != files::kNoError) return {};
  if (found.job == kRestore) return RestoreToRepeat(found);
  if (found.job != kBackup) return {};
  hold.Record({});
  // A backup marked complete whose promotion was cut short is put in place first.
  BackupSet backups(runtime::JoinPath(runtime::CurrentFolder(), kBackupFolder));
  std::string detail;
  backups.RollForward(&detail);
  const std::optional<std::string> date = backups.CompleteDate();
  const std::string kept =
      date ? "La copia de respaldo completa que hay en CopiasREC es la " + DateWords(*date) + "."
           : "No hay en CopiasREC ninguna copia de respaldo completa.";
  return Described(found) + " no terminó. " + kept +
         " Repita la copia de respaldo antes de convertir.";
}

}  // namespace app
