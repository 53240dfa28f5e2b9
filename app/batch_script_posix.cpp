#include "app/batch_script.h"

namespace app {

// Here the command processor is sh, which runs the port NAME.sh of NAME.BAT.
std::string ScriptFile(std::string_view batch_script) {
  return std::string(batch_script.substr(0, batch_script.rfind('.'))) + ".sh";
}

// The sh port ends with 2 when it cannot enter the backup folder, and sh itself when it
// cannot read copia_areas.sh there.
std::string BackupFolderFault(std::string_view batch_script, const std::string& folder) {
  return ScriptFile(batch_script) + " terminó con el código 2: no pudo entrar en la carpeta " +
         folder +
         " o leer allí copia_areas.sh, y no hizo nada. Compruebe que esa carpeta existe, que se "
         "puede escribir en ella y que tiene los archivos que instala el programa; si faltan, "
         "instálelo de nuevo.";
}

std::string ScriptRunningEnd() { return "."; }

}  // namespace app
