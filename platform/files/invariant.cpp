/*
 * Prints a broken invariant with its source file and line to stderr, flushes it, and ends the
 * program.
 */
#include "platform/files/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace files {

void InvariantBroken(std::string_view what, std::source_location where) {
  std::fprintf(stderr, "%s:%u: invariant broken: %.*s\n", where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace files
