// The backup window's description: its controls in number order, bound to the variables
// of the procedure "EjecutaBCKREST".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/ui/window_description.h"

namespace app {

// The procedure's own variables behind the controls.
struct EjecutaBCKRESTLocals {
  std::vector<std::string> backup_list;   // lines of the backup log, each a STRING(120)
  std::vector<std::string> restore_list;  // lines of the restore log, each a STRING(120)
  std::string BACKUP;                     // STRING(2000): the backup help text
  std::string RESTORE;                    // STRING(2000): the restore help text
  runtime::Decimal MONTOX;                // DECIMAL(17,2): the test amount typed
  std::string MONTOS;                     // STRING(20): the test amount converted
};

// The numbers of the controls the procedure acts on, each beside the control it is.
namespace EjecutaBCKRESTControls {
inline constexpr int kBackupButton = 4;       // ?BTN_COPIAR
inline constexpr int kRestoreButton = 6;      // ?BTN_RESTAURAR
inline constexpr int kCloseButton = 10;       // ?CLOSE
inline constexpr int kConversionButton = 12;  // ?BUTTON4
inline constexpr int kCalcButton = 16;        // ?BUTTON5
}  // namespace EjecutaBCKRESTControls

// Width of a log line in the lists.
inline constexpr size_t kLogLineWidth = 120;

// The help texts beside the two buttons. They name the script that runs on this platform,
// its log and the backup's folders as they are on disk.
std::string BackupHelp();
std::string RestoreHelp();

ui::WindowDescription EjecutaBCKRESTDescription(EjecutaBCKRESTLocals& loc);

}  // namespace app
