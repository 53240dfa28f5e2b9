/*
 * Runs the start-up checks in the order start-up needs them: the settings file is checked before
 * its keys are read, the data folder after, and the two main tables after the disk names are set.
 * Each check returns an empty string, or a Spanish message that names the file and its cause. A
 * failed table open is described by FileProblemText, which adds the error number, the record
 * layer's detail and the advice that WhatToDo picks for that code. A table that is locked or
 * denied is let through, because it may be held by another station only for now.
 */
#include "app/suite_checks.h"

#include "app/globals.h"
#include "app/suite_settings.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "platform/files/errors.h"
#include "platform/runtime/env.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

// What the person can do about a file that failed with `code`.
std::string WhatToDo(int code) {
  // Any code not listed gets an empty string, and FileProblemText then leaves out the advice line
  // entirely.
  switch (code) {
    case files::kFileNotFound:
    case files::kPathNotFound:
      return std::string("Revise la clave RutaDatos de ") + kSuiteSettingsFile +
             ": debe nombrar la carpeta de los datos de la empresa.";
    case files::kFileLocked: return "Espere a que la otra estación termine y vuelva a intentarlo.";
    case files::kAccessDenied:
      return "Si otro programa lo tiene abierto, espere a que lo cierre; si no, revise los permisos del archivo.";
    case files::kRecordNotFound:
    case files::kLayoutMismatch:
    case files::kFileSystemError: return "Restaure el archivo desde una copia de respaldo.";
    default: return "";
  }
}

// A file's name in long form, taken from its folder: the file itself may be missing, and
// only what exists has a long form.
std::string LongName(const std::string& path) {
  const std::string name = runtime::FileNameOf(path);
  // A path with no folder part is returned as it is, since there is no folder to long-form.
  if (name.size() == path.size()) return path;
  // The name's length plus one for the separator is cut off. For example, "C:\S\Sorvane.ini" (16
  // characters) with the name "Sorvane.ini" (11) keeps substr(0, 4) = "C:\S". Only that folder,
  // which must exist, is long-formed.
  return runtime::JoinPath(runtime::LongPath(path.substr(0, path.size() - name.size() - 1)), name);
}

// These two codes count as temporary, so CheckMainTables lets start-up continue; the reads at
// login or of the company name report them later.
bool FileHeldForNow(int code) { return code == files::kFileLocked || code == files::kAccessDenied; }

}  // namespace

std::string CheckSettingsFile(const std::string& settings_file) {
  const std::string shown = LongName(settings_file);
  runtime::Env* const env = runtime::Env::Default();
  // Missing is tested before readability, so an absent file gets its own message instead of the
  // unreadable one.
  if (env->KindOf(settings_file) == runtime::PathKind::kMissing) {
    return "No se encuentra el archivo de configuración " + shown +
           ", que dice en qué carpeta están los datos de la empresa. Póngalo en la carpeta de la suite, la que "
           "contiene la carpeta del programa, y vuelva a iniciar el programa.";
  }
  if (!runtime::CanReadFile(env, settings_file)) {
    return "No se puede leer el archivo de configuración " + shown +
           ". Revise que sea un archivo y sus permisos, y vuelva a iniciar el programa.";
  }
  // A file saved as UTF-16 would read as having no keys and be reported as lacking RutaDatos, so
  // it is caught here, before any key is read.
  if (runtime::SavedAsUtf16(settings_file)) {
    return "El archivo de configuración " + shown +
           " está guardado como Unicode (UTF-16), y así el programa no puede leer sus claves. Guárdelo "
           "como texto ANSI (en el Bloc de notas: Archivo, Guardar como, Codificación ANSI) y vuelva a "
           "iniciar el programa.";
  }
  return {};
}

std::string CheckDataFolder(const std::string& settings_file) {
  const std::string shown = LongName(settings_file);
  const std::string folder(runtime::Clip(GLO::RUTADATOS.value()));
  if (folder.empty()) {
    return "El archivo de configuración " + shown +
           " no tiene la clave RutaDatos en la sección [Sistemas], que nombra la carpeta de los datos de la "
           "empresa. Escríbala (por ejemplo RutaDatos=D:\\Suite\\Dadm) y vuelva a iniciar el programa.";
  }
  // Anything that is not a folder fails here, including a path that names a plain file.
  if (runtime::Env::Default()->KindOf(folder) != runtime::PathKind::kFolder) {
    return "La carpeta de datos " + runtime::LongPath(folder) +
           ", que nombra la clave RutaDatos de " + shown +
           ", no existe. Corrija la clave, o conecte la unidad donde está la carpeta, y vuelva a iniciar el "
           "programa.";
  }
  return {};
}

std::string CheckMainTables() {
  // The users table is opened first; the first failure that is not temporary ends the loop with
  // its message.
  for (const catalogue::Table table : {catalogue::Table::SecUsuML, catalogue::Table::ParameML}) {
    files::KeyedFile& file = *catalogue::FileOf(table);
    // Deny-none keeps the probe from blocking other stations, and the file is closed at once: only
    // the open itself is tested.
    if (file.Open(catalogue::DiskName(table), files::kReadWriteDenyNone) == files::kNoError) {
      file.Close();
    } else if (!FileHeldForNow(file.Code())) {
      return FileProblemText(file);
    }
  }
  return {};
}

std::string FileProblemText(const files::KeyedFile& file) {
  // The layer's English text alone says neither the file nor, in Spanish, the cause.
  std::string detail = file.Detail();
  // When the detail adds nothing to the generic text, the file's path is appended so the message
  // always names the file.
  if (detail == file.Text()) {
    detail += file.Code() == files::kRecordNotFound
                  ? ": el archivo " + file.Path() + " no tiene el registro que se busca"
                  : ": archivo " + file.Path();
  }
  if (!detail.ends_with('.')) detail += '.';
  const std::string what_to_do = WhatToDo(file.Code());
  // The result is "Ha ocurrido el error <code>", a newline, then the detail ending in a period,
  // then the advice on its own line when there is any.
  return "Ha ocurrido el error " + std::to_string(file.Code()) + "\n" + detail +
         (what_to_do.empty() ? "" : "\n" + what_to_do);
}

}  // namespace app
