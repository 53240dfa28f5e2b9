// The conversion run, "EjecutaReconversion": the sixteen tables walked in their order, every
// amount divided by the factor and written back with its mark, the run's log on disk and its
// control totals, and at the end the new factor and currency name in the parameters record.
// It shows nothing itself: it tells a ConversionReport what happens, and the conversion
// window (ejecuta_proceso.cpp) draws that; a test can run it with no window at all.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/decimal.h"

namespace app {

// What a run does: a new pass over the suite, or the continuation of the pass `pass`,
// which converts only the records it has not converted yet. `replaces` is the pass whose
// marks the person chose to give up (converting converted data again); the marks of any
// other pass stop the run.
struct RunKind {
  std::string pass;
  std::string replaces;
  bool continued = false;
};

// What the run tells whoever watches it, in the order it happens.
class ConversionReport {
 public:
  virtual ~ConversionReport() = default;
  // A line of the run's log (the log on disk has it already).
  virtual void Log(std::string_view line) = 0;
  // The status line's new text.
  virtual void Status(std::string_view line) = 0;
  // What was said so far is to be seen now.
  virtual void Show() = 0;
  // Only the status line is to be seen now: the progress line, between records.
  virtual void ShowStatus() = 0;
  // A record has been converted: the watcher's turn, before the next one.
  virtual void RecordDone() = 0;
  // Why the run must stop before its next table or record (the suite's hold was lost
  // under it); empty to go on.
  virtual std::string StopReason() { return {}; }
};

// How a run ended, for the message that closes it.
struct RunOutcome {
  bool whole = false;  // every table converted whole, the parameters and the totals written
  // When not whole: which tables were left, what happened to each and what to do.
  std::string undone;
};

// Runs the conversion over the suite's tables with `factor` as the divisor of every amount.
// The parameters table's name must be set; its file is opened when it is not open.
RunOutcome EjecutaReconversion(const RunKind& kind, const runtime::Decimal& factor,
                               ConversionReport& report);

}  // namespace app
