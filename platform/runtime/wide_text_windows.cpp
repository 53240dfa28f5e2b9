/*
 * Converts between UTF-8 and wide strings for Win32 calls by calling each conversion twice, first
 * to learn the size and then to fill. It also turns system error codes into text.
 */
#include "platform/runtime/wide_text_windows.h"

namespace runtime {

std::wstring Utf8ToWide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // With a null buffer, the call returns only the number of wide characters needed.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

std::string SystemErrorText(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // When the system has no text for the code, the result is "Error " followed by the number.
  if (text == nullptr) return "Error " + std::to_string(code);
  std::string utf8 = WideToUtf8(text);
  LocalFree(text);
  // Trailing CR, LF and blanks are trimmed from the system message.
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
    utf8.pop_back();
  return utf8;
}

}  // namespace runtime
