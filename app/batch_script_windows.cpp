#include "app/batch_script.h"

namespace app {

std::string ScriptFile(std::string_view batch_script) { return std::string(batch_script); }

}  // namespace app
