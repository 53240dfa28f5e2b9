// Checks that stay on in every build, the release one included: a state the code cannot go
// on from (a write group asked for a move its state does not allow) is reported with where
// it was met, and the program ends there, before it writes into a file whose transaction is
// not what the code believes it is.
#pragma once

#include <source_location>
#include <string_view>

namespace files {

[[noreturn]] void InvariantBroken(std::string_view what, std::source_location where);

inline void Invariant(bool holds, std::string_view what,
                      std::source_location where = std::source_location::current()) {
  if (!holds) InvariantBroken(what, where);
}

}  // namespace files
