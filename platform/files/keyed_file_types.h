// What the units of the keyed file share with each other and with its callers, below every
// unit: the open modes (of the flat files too), the progress of a pass as a file holds it,
// and the sentence of a failed integrity check.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/runtime/decimal.h"

namespace files {

enum OpenMode : int {
  kReadWriteDenyWrite = 0x22,
  kReadWriteDenyNone = 0x42,
};

// The progress of a pass that must touch every record once however often it is interrupted
// (the conversion run), as the file holds it (pass_marks.h).
struct PassProgress {
  std::string pass;    // the pass's name (when it started: "2026-12-10 19:30:14.12"); empty: none
  int64_t marked = 0;  // records marked done
  bool complete = false;  // its last run walked the whole file and left none undone
  int64_t left = -1;      // the records its last run left undone; -1 when that run did not end
  std::string replaces;   // the pass it was started to replace; empty: none
  // The sums that the pass's runs kept, by name, added over its runs.
  std::map<std::string, runtime::Int128> totals;
};

// The sentence that names the file at `path` damaged for a check's `finding`, as
// KeyedFile::Detail() gives it after a check fails.
std::string IntegrityFaultDetail(const std::string& path, const std::string& finding);

}  // namespace files
