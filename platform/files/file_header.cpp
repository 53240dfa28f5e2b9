/*
 * Reads byte 18 of a keyed file's header through the Env, without opening SQLite.
 */
#include "platform/files/file_header.h"

#include <cstdint>
#include <memory>

#include "platform/files/errors.h"

namespace files {

int WriteVersionOf(runtime::Env* env, const std::string& path) {
  std::unique_ptr<runtime::SequentialFile> file;
  if (env->OpenForReading(path, &file) != kNoError) return -1;
  char header[19];
  size_t have = 0;
  while (have < sizeof header) {
    size_t done = 0;
    // A short read loops on; an error, or zero bytes before 19 are in hand, gives -1.
    if (file->Read(header + have, sizeof header - have, &done) != kNoError || done == 0) return -1;
    have += done;
  }
  return static_cast<uint8_t>(header[18]);
}

}  // namespace files
