/*
 * Reads and edits INI-style settings files whose bytes are code page 1252. A file is read once and
 * split into Lines, which hold byte offsets plus each header's or key's trimmed, upper-cased name.
 * Lookups convert the caller's UTF-8 section and key to CP1252 and fold them the same way, so
 * matching ignores case and surrounding blanks. PutIni re-reads the file and makes one of three
 * edits: it replaces the value, inserts an entry into the section, or appends a new section. It
 * then writes the whole text to a ".tmp" file and moves that over the original.
 */
#include "platform/runtime/ini.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/runtime/cp1252.h"
#include "platform/runtime/env.h"

namespace runtime {
namespace {

// Only spaces and tabs are trimmed, so "  a b\t" gives "a b" and an all-blank string gives an
// empty view.
std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") + 1 - first);
}

// One line of a settings file, as offsets into the file's bytes.
struct Line {
  size_t begin;        // first byte
  size_t end;          // past the last byte before the line end
  size_t equals;       // the "=" of an entry, npos otherwise
  std::string folded;  // a header's section name or an entry's key, trimmed, upper case
  bool header;
};

// A UTF-8 byte-order mark, which some editors write before the first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lines end with CR LF, LF or CR alone (old editors' form).
std::vector<Line> SplitLines(std::string_view bytes) {
  std::vector<Line> lines;
  bool in_section = false;
  // Skipping the byte-order mark keeps it out of the first line's text, while offsets still index
  // the full bytes.
  for (size_t begin = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
       begin < bytes.size();) {
    // When no line end is left, find gives npos and min turns it into the last line's end at the
    // buffer size.
    const size_t end = std::min(bytes.find_first_of("\r\n", begin), bytes.size());
    size_t next = end;
    // CR LF is taken as one line end. For "a\r\nb", the first line has end 1 and next 3.
    if (next < bytes.size() && bytes[next] == '\r') ++next;
    if (next < bytes.size() && bytes[next] == '\n') ++next;
    Line line{begin, end, std::string_view::npos, {}, false};
    const std::string_view text = Trim(bytes.substr(begin, end - begin));
    // The name is the text between '[' and the first ']'; anything after that ']' is ignored.
    if (text.starts_with('[') && text.find(']') != std::string_view::npos) {
      line.header = true;
      line.folded = UpperCp1252(Trim(text.substr(1, text.find(']') - 1)));
      in_section = true;
    } else if (in_section && !text.starts_with(';') && text.find('=') != std::string_view::npos) {
      // The first '=' in the untrimmed bytes ends the key, so `equals` is an offset into the whole
      // file.
      line.equals = bytes.find('=', begin);
      line.folded = UpperCp1252(Trim(bytes.substr(begin, line.equals - begin)));
    }
    lines.push_back(std::move(line));
    begin = next;
  }
  return lines;
}

// Where a key lives, or would go: the entry's line, or else the line after which a new
// entry goes (the last non-blank line of the section's first appearance).
struct Place {
  std::optional<size_t> entry;
  std::optional<size_t> section_end;
};

Place Find(std::string_view bytes, const std::vector<Line>& lines, std::string_view section_cp,
           std::string_view key_cp) {
  const std::string section = UpperCp1252(Trim(section_cp)), key = UpperCp1252(Trim(key_cp));
  Place place;
  bool inside = false, first_appearance = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.header) {
      // Only the first header with this name sets section_end. Later repeats still set `inside`,
      // so their entries are found, but new entries go into the first appearance.
      first_appearance = !place.section_end && line.folded == section;
      inside = line.folded == section;
      if (first_appearance) place.section_end = i;
      continue;
    }
    if (!inside) continue;
    if (line.equals != std::string_view::npos && line.folded == key) {
      place.entry = i;
      // The first matching entry in file order wins.
      return place;
    }
    // Comment lines are non-blank too, so a new entry goes after a trailing comment but before
    // trailing blank lines.
    if (first_appearance && !Trim(bytes.substr(line.begin, line.end - line.begin)).empty())
      place.section_end = i;
  }
  return place;
}

std::optional<std::string> ReadIniBytes(const std::string& file) {
  std::string bytes;
  if (ReadFileBytes(Env::Default(), file, &bytes) != kNoError) return std::nullopt;
  return bytes;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

struct IniFile::Lines {
  std::vector<Line> lines;
};

IniFile::IniFile(const std::string& file)
    : bytes_(ReadIniBytes(file)), lines_(std::make_unique<Lines>()) {
  if (bytes_) lines_->lines = SplitLines(*bytes_);
}

IniFile::~IniFile() = default;

std::string IniFile::Get(std::string_view section, std::string_view key,
                         std::string_view default_value) const {
  const std::vector<IniEntry> entries = GetAll(section, key);
  // Where a key repeats, the first entry in file order is returned.
  return entries.empty() ? std::string(default_value) : entries.front().value;
}

std::vector<IniEntry> IniFile::GetAll(std::string_view section, std::string_view key) const {
  std::vector<IniEntry> entries;
  if (!bytes_) return entries;
  const std::string section_folded = UpperCp1252(Trim(Utf8ToCp1252(section)));
  const std::string key_folded = UpperCp1252(Trim(Utf8ToCp1252(key)));
  bool inside = false;
  for (size_t i = 0; i < lines_->lines.size(); ++i) {
    const Line& line = lines_->lines[i];
    if (line.header) {
      inside = line.folded == section_folded;
    } else if (inside && line.equals != std::string_view::npos && line.folded == key_folded) {
      const std::string_view value =
          std::string_view(*bytes_).substr(line.equals + 1, line.end - line.equals - 1);
      // The stored line number is 1-based and counted from after any byte-order mark. The value is
      // the trimmed text after the first '=' up to the line end.
      entries.push_back({i + 1, Cp1252ToUtf8(Trim(value))});
    }
  }
  return entries;
}

bool SavedAsUtf16(const std::string& file) {
  const std::optional<std::string> bytes = ReadIniBytes(file);
  // UTF-16 is recognised by its byte-order mark in either byte order; a file that cannot be read
  // gives false.
  return bytes && (bytes->starts_with("\xFF\xFE") || bytes->starts_with("\xFE\xFF"));
}

std::string GetIni(std::string_view section, std::string_view key, std::string_view default_value,
                   const std::string& file) {
  return IniFile(file).Get(section, key, default_value);
}

bool PutIni(std::string_view section, std::string_view key, std::string_view value,
            const std::string& file) {
  // Such text would split or end a line, header or key when written, so the file could not be read
  // back the same way.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos) {
    return false;
  }
  Env* const env = Env::Default();
  std::optional<std::string> existing = ReadIniBytes(file);
  if (!existing && env->KindOf(file) != PathKind::kMissing)
    return false;  // never overwrite what cannot be read
  std::string bytes = existing.value_or("");
  const std::string section_cp = Utf8ToCp1252(section), key_cp = Utf8ToCp1252(key);
  const std::string value_cp = Utf8ToCp1252(value);
  const std::vector<Line> lines = SplitLines(bytes);
  const Place place = Find(bytes, lines, section_cp, key_cp);

  if (place.entry) {
    const Line& line = lines[*place.entry];
    // Only the text after '=' is replaced, so "Key = old" becomes "Key =new", keeping the key's
    // own spelling.
    bytes.replace(line.equals + 1, line.end - line.equals - 1, value_cp);
  } else if (place.section_end) {
    // The new entry goes before the line end of the section's last non-blank line, and that line
    // end then follows the new entry.
    bytes.insert(lines[*place.section_end].end, "\r\n" + key_cp + "=" + value_cp);
  } else {
    // A last line without a line end gets one, and a blank line then separates the new section; an
    // empty file starts directly with it.
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') bytes += "\r\n";
    if (!bytes.empty()) bytes += "\r\n";
    bytes += "[" + section_cp + "]\r\n" + key_cp + "=" + value_cp + "\r\n";
  }

  const std::string temporary = file + ".tmp";
  // Writing a separate file first leaves the original untouched if the write fails. The temporary
  // file is removed after either kind of failure.
  if (WriteFileBytes(env, temporary, bytes, nullptr) != kNoError ||
      env->MoveOver(temporary, file) != kNoError) {
    env->RemoveFile(temporary, nullptr);
    return false;
  }
  return true;
}

}  // namespace runtime
