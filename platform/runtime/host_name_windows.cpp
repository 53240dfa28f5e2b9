/*
 * Returns the computer name from GetComputerNameW as UTF-8, or empty on failure.
 */
#include "platform/runtime/host_name.h"

#include <windows.h>

#include "platform/runtime/wide_text_windows.h"

namespace runtime {

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  // On success `length` counts characters without the terminator, so the view ends at the name.
  if (!GetComputerNameW(name, &length)) return {};
  return WideToUtf8(std::wstring_view(name, length));
}

}  // namespace runtime
