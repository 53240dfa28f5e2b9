// Error codes of the record-file drivers and their texts, as the suite's messages show them.
#pragma once

#include <string_view>

#include "platform/runtime/env.h"

namespace files {

// The Env's codes are the drivers' own.
enum ErrorCode : int {
  kNoError = runtime::kNoError,
  kFileNotFound = runtime::kFileNotFound,
  kPathNotFound = runtime::kPathNotFound,
  kAccessDenied = runtime::kAccessDenied,
  kFileLocked = runtime::kFileLocked,
  kRecordNotAvailable = 33,  // Next past the last record, Put without a current record
  kRecordNotFound = 35,
  kFileNotOpen = 37,
  kDuplicateKey = 40,
  kRecordHeld = 43,
  kLayoutMismatch = 47,  // the stored layout differs from the declaration
  kFileAlreadyOpen = 52,
  kRecordChanged = 89,
  kFileSystemError = runtime::kFileSystemError,  // damaged file, failed write
};

// The text of a code ("File Not Found"); "Unknown Error" for a code without one.
std::string_view ErrorText(int code);

}  // namespace files
