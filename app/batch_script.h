// The batch scripts the program runs, named as the suite names them (RESBACK.BAT).
#pragma once

#include <string>
#include <string_view>

namespace app {

// The file that runs for a batch script on this platform, for the texts that name it: on
// Windows the script itself, elsewhere its sh port beside it (RESBACK.BAT runs as
// RESBACK.sh).
std::string ScriptFile(std::string_view batch_script);

// What a copy script's exit code 2 means on this platform: it could not use the backup
// folder `folder`, and did nothing.
std::string BackupFolderFault(std::string_view batch_script, const std::string& folder);

// How the line that says a script is running ends: on Windows the script runs in a console
// window of its own, which waits for a key at its end, and the line says so.
std::string ScriptRunningEnd();

}  // namespace app
