#include "app/batch_script.h"

namespace app {

std::string ScriptFile(std::string_view batch_script) { return std::string(batch_script); }

std::string ScriptRunningEnd() {
  return " en su propia ventana; al terminar, esa ventana pide pulsar una tecla.";
}

}  // namespace app
