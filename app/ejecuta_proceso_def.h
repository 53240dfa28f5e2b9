// The conversion window's description: its controls in number order, bound to the
// variables of the procedure "EjecutaProceso".
#pragma once

#include <string>
#include <vector>

#include "platform/ui/window_description.h"

namespace app {

// The procedure's own variables behind the controls.
struct EjecutaProcesoLocals {
  std::vector<std::string> log;  // the log list
  std::string MENSABASE;         // STRING(200): the status line
};

// The numbers of the controls the procedure acts on, each beside the control it is.
namespace EjecutaProcesoControls {
inline constexpr int kRunButton = 4;    // ?BTN_EJECUTAR
inline constexpr int kStatusLine = 5;   // ?LOC:MENSABASE
inline constexpr int kCloseButton = 7;  // ?CLOSE
}  // namespace EjecutaProcesoControls

ui::WindowDescription EjecutaProcesoDescription(EjecutaProcesoLocals& loc);

}  // namespace app
