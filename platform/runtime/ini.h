// Settings files of "[section]" headers and "key=value" lines, stored in code page 1252
// (texts in and out are UTF-8), with CR LF, LF or CR alone as line ends and maybe a UTF-8
// byte-order mark before the first line.
//
// - Section and key names compare case-insensitively, accented letters included, with the
//   blanks and tabs around them ignored. Values lose the blanks and tabs around them.
// - A line without "=", a line before the first section header and a line that begins
//   with ";" are not entries: no key is read from them.
// - A key given more than once counts by its first line, also when its section appears
//   more than once (GetAll gives every line); a present key with nothing after "=" reads
//   as the empty text.
// - A file saved as UTF-16, which begins with that byte-order mark, holds no key this
//   reader can read: SavedAsUtf16 tells it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// One line of a key: its number in the file (from 1) and its value as GetIni reads it.
struct IniEntry {
  size_t line;
  std::string value;
};

// A settings file read once, for reading several keys of it: Get answers as GetIni does
// for the file as it was when read.
class IniFile {
 public:
  explicit IniFile(const std::string& file);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  std::string Get(std::string_view section, std::string_view key,
                  std::string_view default_value) const;

  // Every line of the key in the section, in the file's order, the section's later
  // appearances included; the first is the one Get reads.
  std::vector<IniEntry> GetAll(std::string_view section, std::string_view key) const;

 private:
  struct Lines;
  std::optional<std::string> bytes_;  // nothing when the file cannot be read
  std::unique_ptr<Lines> lines_;
};

// True when the file begins with a UTF-16 byte-order mark, in either byte order, as
// editors save a file "as Unicode".
bool SavedAsUtf16(const std::string& file);

// GETINI: the key's value, or `default_value` when the file cannot be read or holds no
// such key in that section.
std::string GetIni(std::string_view section, std::string_view key, std::string_view default_value,
                   const std::string& file);

// PUTINI: sets the key's value. The line that GetIni would read is rewritten in place; a
// new key goes after the last non-blank line of the section's first appearance, and a new
// section is added at the end of the file. Every other byte of the file stays as it was.
// The file is replaced as a whole (written beside it, then renamed), so a failed write
// leaves the old file intact. Returns false, changing nothing, when the file exists but
// cannot be read, cannot be written, or when a name or the value holds a line break (or
// the section name holds "]" or the key "=").
[[nodiscard]] bool PutIni(std::string_view section, std::string_view key, std::string_view value,
                          const std::string& file);

}  // namespace runtime
