// The window procedure "EjecutaProceso": the conversion window. It asks before a run,
// shows the run's log list and status line as the run tells them, and ends the run with
// its box; the run itself is EjecutaReconversion (conversion_run.h).
#pragma once

namespace app {

// Opens the conversion window and runs it until it closes; its response is left in the
// thread's window globals.
void EjecutaProceso();

}  // namespace app
