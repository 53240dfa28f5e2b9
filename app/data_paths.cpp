/*
 * Fixes where the program and its data files are found. SetDataRoot stores the parent of the
 * current folder in GLO::RUTAPROG, and NameDiskFiles joins each disk file's name to the folder its
 * entry names and records the result for its table. Both return an empty string on success and a
 * refusal text naming the folder setting, the path and its limit otherwise. Files in the RutaProg
 * folder take whatever RUTAPROG holds when they are named, so it has to be set first.
 */
#include "app/data_paths.h"

#include <string_view>

#include "app/globals.h"
#include "app/suite_settings.h"
#include "catalogue/disk_names.h"
#include "catalogue/name_variables.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

// Shared by SetDataRoot's refusal and FolderText, so both messages name the program folder the
// same way.
constexpr const char* kProgramFolderText = "La ruta de la carpeta del programa";

std::string_view FolderOf(catalogue::Folder folder) {
  switch (folder) {
    case catalogue::Folder::RutaDatos: return GLO::RUTADATOS;
    case catalogue::Folder::RutaDatosNomina: return GLO::RUTADATOSNOMINA;
    case catalogue::Folder::RutaDatosContabilidad:
      // Only DCT::USARUTACONTAB equal to 1 picks the accounting folder; any other value falls back
      // to RUTADATOS. FolderText makes the same choice, so a refusal names the folder actually
      // used.
      return DCT::USARUTACONTAB == 1 ? std::string_view(GLO::RUTADATOSCONTABILIDAD)
                                     : GLO::RUTADATOS;
    case catalogue::Folder::RutaProg: return GLO::RUTAPROG;
  }
  return {};
}

// What a refusal calls the folder a file's name starts with.
std::string FolderText(catalogue::Folder folder) {
  switch (folder) {
    case catalogue::Folder::RutaDatos:
      return std::string("La ruta RutaDatos de ") + kSuiteSettingsFile;
    case catalogue::Folder::RutaDatosNomina:
      return std::string("La ruta RutaDatosNomina de ") + kSuiteSettingsFile;
    case catalogue::Folder::RutaDatosContabilidad:
      return std::string(DCT::USARUTACONTAB == 1 ? "La ruta RutaDatosContabilidad de "
                                                 : "La ruta RutaDatos de ") +
             kSuiteSettingsFile;
    case catalogue::Folder::RutaProg: return kProgramFolderText;
  }
  return {};
}

}  // namespace

std::string DataRoot() {
  // The root is written as the current folder followed by a ".." step, not resolved to the
  // parent's own path.
  std::string root = runtime::ShortPath("");
  root += runtime::kPathSeparator;
  root += "..";
  return root;
}

std::string SetDataRoot() {
  const std::string root = DataRoot();
  // A root longer than RUTAPROG can hold is refused, and RUTAPROG keeps its previous value.
  if (!decltype(GLO::RUTAPROG)::Fits(root)) {
    return TooLongText(kProgramFolderText, root, decltype(GLO::RUTAPROG)::kMaxChars);
  }
  GLO::RUTAPROG = root;
  return {};
}

std::string NameDiskFiles() {
  for (const catalogue::DiskFile& file : catalogue::DiskFiles()) {
    // Files kept under area paths are skipped unless DCT::USAAREAS is 1; their disk names stay as
    // they were.
    if (file.area_paths && DCT::USAAREAS != 1) continue;
    const std::string name = runtime::JoinPath(FolderOf(file.folder), file.file);
    // One place of the name variable is kept for the terminator: a variable of size 125 takes at
    // most 124 characters, so a 125-character name is refused.
    const size_t max_chars = catalogue::NameVariableOf(file.table)->size() - 1;
    // The loop stops at the first name that does not fit. Tables named before it already have
    // their new names, and every later table keeps its old one.
    if (runtime::CharCount(name) > max_chars) {
      return TooLongText(FolderText(file.folder) + " para el archivo " + file.file, name,
                         max_chars);
    }
    catalogue::SetDiskName(file.table, name);
  }
  return {};
}

}  // namespace app
