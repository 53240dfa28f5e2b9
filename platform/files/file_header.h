// What is read of a keyed file's header straight from the file, beside SQLite: it needs no
// lock that another station may hold.
#pragma once

#include <string>

#include "platform/runtime/env.h"

namespace files {

// Byte 18 of the file's header, the format version a writer must know: 1 for the rollback
// journal, 2 for WAL; SQLite only reads a file with a larger one. -1 when it cannot be read.
int WriteVersionOf(runtime::Env* env, const std::string& path);

}  // namespace files
