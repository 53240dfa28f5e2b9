#include "platform/runtime/paths.h"

#include <filesystem>

#include "platform/runtime/env.h"

namespace runtime {
namespace {

std::string ToUtf8(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// The absolute form with "." and ".." resolved and links followed where the path exists.
std::filesystem::path Resolved(std::string_view path) {
  Env* const env = Env::Default();
  const std::string folder = env->CurrentFolder();
  const std::string whole = path.empty() ? folder : std::string(path);
  const std::string linked = env->ResolveLinks(whole);
  std::filesystem::path resolved = PathOf(linked);
  if (linked.empty()) {
    resolved = PathOf(whole);
    if (!resolved.is_absolute()) resolved = PathOf(folder) / resolved;
    resolved = resolved.lexically_normal();
  }
  // A resolved ".." at the end leaves a trailing separator: "/suite/" is "/suite".
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

}  // namespace

std::string CurrentFolder() { return Env::Default()->CurrentFolder(); }

std::string ShortPath(std::string_view path) {
  return Env::Default()->ShortForm(path.empty() ? CurrentFolder() : std::string(path));
}

std::string LongForm(std::string_view absolute_path) {
  return Env::Default()->LongForm(std::string(absolute_path));
}

std::string LongPath(std::string_view path) { return LongForm(ToUtf8(Resolved(path))); }

}  // namespace runtime
