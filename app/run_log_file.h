// The conversion run's log on disk: CopiasREC/ReconverPROC.log in the program's folder,
// beside the backup and restore logs and written as they are (code page 1252, CR LF).
// Every line is handed to the system as it is written, so that a run that dies leaves a
// trace of how far it got; each run appends its lines after the earlier runs'.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/env.h"

namespace app {

// Where the log is written, in the program's folder.
inline constexpr const char* kRunLogPath = "CopiasREC/ReconverPROC.log";

class RunLogFile {
 public:
  RunLogFile() = default;
  RunLogFile(const RunLogFile&) = delete;
  RunLogFile& operator=(const RunLogFile&) = delete;

  // Opens the log for appending, making its folder when missing; false with a sentence for
  // the user in error() when it cannot be written.
  bool Open();
  void Append(std::string_view line);
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<runtime::AppendFile> file_;
  std::string error_;
};

}  // namespace app
