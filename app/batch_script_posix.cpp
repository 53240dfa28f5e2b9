#include "app/batch_script.h"

namespace app {

// Here the command processor is sh, which runs the port NAME.sh of NAME.BAT.
std::string ScriptFile(std::string_view batch_script) {
  return std::string(batch_script.substr(0, batch_script.rfind('.'))) + ".sh";
}

std::string ScriptRunningEnd() { return "."; }

}  // namespace app
