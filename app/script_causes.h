// Why a copy script left whole areas uncopied, read from its log: a cause the script names
// for an area is said once, in a sentence that says what to do, in place of a line for
// each file of that area.
#pragma once

#include <string>
#include <vector>

#include "app/backup_areas.h"

namespace app {

struct ScriptCauses {
  std::vector<std::string> sentences;  // one for each cause, to be said first
  bool explained[3] = {};              // for each area, in the scripts' order: its files
                                       // need no line of their own
  bool nothing_replaced = false;       // a restore that left every live file as it was
};

// The causes in the lines of `script`'s log; each sentence ends with `again`, what to do
// then ("repita la copia de respaldo."). An area the script found no data path for is a
// fault only when the program planned copies there.
ScriptCauses CausesInLog(Direction direction, const std::string& script, const std::string& again,
                         const std::vector<std::string>& log,
                         const std::vector<PlannedCopy>& copies);

}  // namespace app
