// The lock file beside every keyed file (BANCOS.VQF.lck): its name, its opening, and the
// waits for what is taken on it. Every opener takes its share there (the open mode), the
// whole-file lock (KeyedFile::Lock) and the hold of the backup scripts (file_hold.h) too:
// the data file itself is locked only by SQLite, for its transactions.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/env.h"

namespace files {

// The lock file of the data file at `path`.
std::string LockFilePath(const std::string& path);
// Opens the lock file of the data file at `path`, created when missing, never through a
// link: the Env's code, and the system's error in *system_error (when not null).
int OpenLockFile(runtime::Env* env, const std::string& path, std::unique_ptr<runtime::File>* file,
                 int* system_error);
// The share of an opener in `mode` (keyed_file_types.h), waiting up to `seconds` for an
// opener whose mode excludes this one to close.
int TakeOpenShareWaiting(runtime::Env* env, runtime::File& lock_file, int mode, int seconds);
// The whole-file lock, waiting up to `seconds` for the station that holds it to let go.
int LockWholeFileWaiting(runtime::Env* env, runtime::File& lock_file, int seconds);

}  // namespace files
