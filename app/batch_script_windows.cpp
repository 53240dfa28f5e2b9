#include "app/batch_script.h"

namespace app {

std::string ScriptFile(std::string_view batch_script) { return std::string(batch_script); }

// The script ends with 2 when it cannot enter the backup folder.
std::string BackupFolderFault(std::string_view batch_script, const std::string& folder) {
  return ScriptFile(batch_script) + " terminó con el código 2: no pudo entrar en la carpeta " +
         folder +
         ", y no hizo nada. Compruebe que esa carpeta existe y que se puede escribir en ella; si "
         "falta, instale de nuevo el programa.";
}

std::string ScriptRunningEnd() {
  return " en su propia ventana; al terminar, esa ventana pide pulsar una tecla.";
}

}  // namespace app
