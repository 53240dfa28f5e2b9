// For the tests of the backup and restore scripts on POSIX: a stand-in for cp or mv put
// first on the PATH (stand_in.sh says what it does).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/runtime/test_support.h"

namespace scripts::test {

// Writes the stand-in for `command` into `bin` and puts `bin` before `path` on the PATH:
// at its call number `at` it does `does`, and every other call runs the real command.
inline void PutStandIn(const std::filesystem::path& bin, const std::string& command, int at,
                       const char* does, const std::string& path) {
  namespace fs = std::filesystem;
  fs::remove_all(bin);
  fs::create_directories(bin);
  const fs::path script = fs::path(DINARVEX_SOURCE_DIR) / "scripts" / "testdata" / "stand_in.sh";
  runtime::test::WriteWholeFile(
      bin / command, "#!/bin/sh\nreal=/bin/" + command + "\n. '" + script.string() + "'\n");
  fs::permissions(bin / command, fs::perms::owner_all);
  setenv("STAND_IN_COUNT", (bin / "llamadas").c_str(), 1);
  setenv("STAND_IN_AT", std::to_string(at).c_str(), 1);
  setenv("STAND_IN_DOES", does, 1);
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
}

// The PATH as it was, and no stand-in.
inline void RemoveStandIns(const std::string& path) {
  setenv("PATH", path.c_str(), 1);
  for (const char* name : {"STAND_IN_COUNT", "STAND_IN_AT", "STAND_IN_DOES"}) unsetenv(name);
}

}  // namespace scripts::test
