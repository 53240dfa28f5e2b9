/*
 * Builds the advice given for a table whose file is damaged or missing. The table's data folder is
 * looked up among the catalogue's disk files to find its area folder inside the backup folder. If
 * the backup holds a regular file at that path, the advice is to copy it back, with the backup's
 * date when it has one; otherwise it falls back to repairing the file or checking the data folder.
 * ThenContinue appends the instruction to press the conversion again.
 */
#include "app/table_remedies.h"

#include <algorithm>
#include <optional>

#include "app/backup_areas.h"
#include "app/backup_set.h"
#include "catalogue/disk_names.h"
#include "platform/runtime/env.h"
#include "platform/runtime/paths.h"

namespace app {
namespace {

// The backup's area folder of the table's file; empty for a file in no data area (the
// conversion's tables all lie in one).
std::string AreaOf(catalogue::Table table) {
  // This is a linear search over the disk files; a table that is not listed there has no area.
  const auto disk = std::find_if(catalogue::DiskFiles().begin(), catalogue::DiskFiles().end(),
                                 [&](const catalogue::DiskFile& d) { return d.table == table; });
  if (disk == catalogue::DiskFiles().end()) return "";
  switch (disk->folder) {
    case catalogue::Folder::RutaDatos: return kAreaFolders[0];
    case catalogue::Folder::RutaDatosContabilidad: return kAreaFolders[1];
    case catalogue::Folder::RutaDatosNomina: return kAreaFolders[2];
    // Files in the program's folder have no area in the backup, so they fall through to the empty
    // result.
    case catalogue::Folder::RutaProg: break;
  }
  return "";
}

// "de la copia de respaldo del 05/03/2026 a las 14:07", the date when the backup has one.
std::string FromTheBackup() {
  // When the backup has no complete date, or DateWords gives no words, the clause ends at "de la
  // copia de respaldo".
  const std::optional<std::string> date = BackupSet(kBackupFolder).CompleteDate();
  const std::string words = date ? DateWords(*date) : "";
  return words.empty() ? "de la copia de respaldo" : "de la copia de respaldo " + words;
}

// An area is required first, so that a path with an empty area segment (folder//file) is never
// looked up.
bool BackupHasCopy(catalogue::Table table) {
  return !AreaOf(table).empty() &&
         runtime::Env::Default()->KindOf(BackupCopyOf(table)) == runtime::PathKind::kFile;
}

}  // namespace

std::string BackupCopyOf(catalogue::Table table) {
  // Only the file name is kept: the area folder takes the place of the table's data folder.
  const std::string file = runtime::FileNameOf(catalogue::DiskName(table));
  return std::string(kBackupFolder) + "/" + AreaOf(table) + "/" + file;
}

std::string RestoreDamagedFile(catalogue::Table table) {
  if (!BackupHasCopy(table)) {
    return "la copia de respaldo no tiene este archivo (" + BackupCopyOf(table) +
           "): repárelo con la reparación de archivos del sistema";
  }
  return "copie solo este archivo " + FromTheBackup() + ", " + BackupCopyOf(table) + ", sobre " +
         catalogue::DiskName(table) + " (o repárelo con la reparación de archivos del sistema)";
}

std::string PutMissingFileInPlace(catalogue::Table table) {
  if (!BackupHasCopy(table)) {
    return "si la tabla tiene datos, revise que la carpeta de datos sea la correcta y ponga su "
           "archivo en " +
           catalogue::DiskName(table);
  }
  return "si la tabla tiene datos, copie su archivo " + FromTheBackup() + ", " +
         BackupCopyOf(table) + ", a " + catalogue::DiskName(table);
}

std::string ThenContinue(const std::string& remedy) {
  return remedy +
         "; luego pulse otra vez \"procesa conversión\" y continúe la conversión: convertirá solo "
         "lo que falta";
}

}  // namespace app
