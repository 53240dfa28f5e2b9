/*
 * Blocks the calling thread for the given seconds under a wait cursor, then restores the cursor
 * and yields to the UI.
 */
#include "app/pausa.h"

#include <cstdint>

#include "platform/runtime/env.h"
#include "platform/ui/backend.h"

namespace app {

void Pausa(int seconds) {
  ui::SetCursor(ui::Cursor::Wait);
  runtime::Env::Default()->SleepForMicroseconds(int64_t{seconds} * 1000000);
  ui::SetCursor(ui::Cursor::Normal);
  ui::Yield();
}

}  // namespace app
