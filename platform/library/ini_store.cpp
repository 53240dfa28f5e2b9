/*
 * Keeps a list of section names in an INI file, under a reserved section and key, in memory
 * between Init and Kill. Init parses the comma-separated value into sections_ and marks the store
 * open. Kill writes the joined list back once. A file that exists but cannot be read is neither
 * read nor overwritten.
 */
#include "platform/library/ini_store.h"

#include <string_view>

#include "platform/runtime/env.h"
#include "platform/runtime/ini.h"

namespace library {
namespace {

constexpr std::string_view kListSection = "__Dont_Touch_Me__";
constexpr std::string_view kListKey = "Sectors";

// Cuts spaces and tabs at both ends; all blanks give empty, so " a b\t" becomes "a b".
std::string_view Trim(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Empty names are dropped: " a, ,b," gives {"a", "b"}, and "" gives no names.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> names;
  for (;;) {
    const size_t comma = text.find(',');
    const std::string_view name = Trim(text.substr(0, comma));
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) return names;
    text.remove_prefix(comma + 1);
  }
}

// Joins with bare commas, so {"a", "b"} gives "a,b" and an empty list gives "".
std::string JoinList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ',';
    text += name;
  }
  return text;
}

// A file that is there but cannot be read (a folder, no permission) must not be replaced
// by a file that holds the list alone.
bool ThereButUnreadable(const std::string& path) {
  runtime::Env* const env = runtime::Env::Default();
  return env->KindOf(path) != runtime::PathKind::kMissing && !runtime::CanReadFile(env, path);
}

}  // namespace

void IniStore::Init(std::string file_name) {
  file_name_ = std::move(file_name);
  open_ = true;
  // An unreadable file starts with an empty list rather than whatever GetIni would answer for it.
  sections_ = ThereButUnreadable(file_name_)
                  ? std::vector<std::string>()
                  : SplitList(runtime::GetIni(kListSection, kListKey, "", file_name_));
}

bool IniStore::Kill() {
  // A second Kill, or one without Init, writes nothing and reports success.
  if (!open_) return true;
  open_ = false;
  // open_ is already cleared, so the store counts as closed even when this refuses to write.
  if (ThereButUnreadable(file_name_)) return false;
  return runtime::PutIni(kListSection, kListKey, JoinList(sections_), file_name_);
}

}  // namespace library
