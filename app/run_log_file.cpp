/*
 * Opens the run log for appending after making its folder, keeping a sentence for the user when it
 * cannot. Each appended line is converted from UTF-8 to code page 1252 and ended with CR LF.
 */
#include "app/run_log_file.h"

#include "platform/runtime/cp1252.h"

namespace app {

constexpr const char* kFolder = "CopiasREC";

bool RunLogFile::Open() {
  runtime::Env* const env = runtime::Env::Default();
  runtime::MakeFolders(env, kFolder);
  int cause = 0;
  if (env->OpenForAppending(kRunLogPath, &file_, &cause) == runtime::kNoError) return true;
  error_ = std::string("No se puede escribir ") + kRunLogPath + " (" +
           runtime::SystemErrorText(cause) + ")";
  return false;
}

void RunLogFile::Append(std::string_view line) {
  // Lines given before a successful Open, or after a failed one, are dropped.
  if (file_ == nullptr) return;
  file_->Append(runtime::Utf8ToCp1252(line) + "\r\n");
}

}  // namespace app
