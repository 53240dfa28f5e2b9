// <regex>, for the tests that match lines against patterns. GCC 12 with the sanitizers on
// warns that a std::function in the pattern automaton's states "may be used uninitialized"
// (-Wmaybe-uninitialized, from regex_automaton.h and std_function.h): the library builds a
// state with that member unset when the state's kind does not use it, and never reads it
// then. The warning is about the library's code, not ours, so it is turned off for this
// header alone.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
