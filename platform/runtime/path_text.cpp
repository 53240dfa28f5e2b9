/*
 * Builds and splits path texts with plain string operations, and uses std::filesystem only to
 * judge roots and to carry UTF-8 text to the library.
 */
#include "platform/runtime/path_text.h"

#include "platform/runtime/text.h"

namespace runtime {

bool IsRelativePath(std::string_view path) {
  const std::filesystem::path p = PathOf(path);
  // On Windows a drive prefix is a root name, so "D:Datos" is not counted as relative here.
  return !p.has_root_name() && !p.has_root_directory();
}

std::filesystem::path PathOf(std::string_view utf8) {
  // Building from a u8string tells the library the bytes are UTF-8, not the narrow code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(Clip(folder));
  path += kPathSeparator;
  path += name;
  return path;
}

std::string FileNameOf(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  // Both separators split here, while FolderOf looks only for the platform's own.
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string FolderOf(std::string_view path) {
  const size_t separator = path.rfind(kPathSeparator);
  // Keeping the separator in the result lets a name be appended directly.
  return separator == std::string_view::npos ? "." : std::string(path.substr(0, separator + 1));
}

}  // namespace runtime
