/*
 * Test helpers common to both platforms: temporary folders with random names, a scoped change of
 * the temporary-folder variable, whole-file reads and writes, UTF-16 test bytes, and line reading
 * from a child's output pipe. ReadLine and ReadLines share the pending_ buffer, so whatever
 * ReadLine read past its line is returned by the next call of either.
 */
#include "platform/runtime/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/runtime/paths.h"

namespace runtime::test {

// A name drawn at random, taken only by the process that creates the folder: creating a
// folder that exists fails on both platforms.
TestFolder::TestFolder() {
  std::random_device random;
  // Any failure to create a folder, not only a taken name, uses up one of the 100 tries before
  // runtime_error is thrown.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::filesystem::temp_directory_path() /
            ("dinarvex-test-" + std::to_string(random() % 1000000000));
    std::error_code error;
    if (std::filesystem::create_directory(path_, error)) return;
  }
  throw std::runtime_error("no temporary folder");
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  // Errors are ignored, so the destructor never throws, even when some file cannot be removed.
  std::filesystem::remove_all(path_, ignored);
}

std::string TestFolder::In(const std::string& name) const {
  const std::u8string folder = path_.u8string();
  // u8string gives the folder as UTF-8, the form the program's paths use.
  return JoinPath(std::string(folder.begin(), folder.end()), name);
}

TemporaryFolderInside::TemporaryFolderInside(const std::filesystem::path& folder) {
  // The old value is kept so the destructor can put it back.
  if (const char* value = std::getenv(TemporaryFolderVariable())) previous_ = value;
  const std::u8string path = folder.u8string();
  SetEnvironment(TemporaryFolderVariable(), std::string(path.begin(), path.end()));
}

TemporaryFolderInside::~TemporaryFolderInside() {
  // A variable that was absent before is removed, not set to empty.
  if (previous_) {
    SetEnvironment(TemporaryFolderVariable(), *previous_);
  } else {
    UnsetEnvironment(TemporaryFolderVariable());
  }
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that fails to open yields no characters, so the result is empty.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Utf16(std::string_view ascii, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  // Each ASCII character becomes one code unit: 'k' gives 'k',0 little endian and 0,'k' big
  // endian.
  for (const char c : ascii) bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

std::string ChildProcess::ReadLine() {
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      // A CR before the LF is dropped, so CR LF output reads like LF; a lone CR stays inside the
      // line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    char buffer[256];
    const size_t n = ReadSome(buffer, sizeof buffer);
    // At the end of the output the unfinished last line comes back whole, then empty ones, and
    // pending_ is left empty.
    if (n == 0) return std::exchange(pending_, {});
    pending_.append(buffer, n);
  }
}

std::vector<std::string> ChildProcess::ReadLines() {
  // Bytes that ReadLine read ahead are taken first, so no output is lost between the two calls.
  std::string output = std::exchange(pending_, {});
  char buffer[256];
  for (size_t n = ReadSome(buffer, sizeof buffer); n > 0; n = ReadSome(buffer, sizeof buffer))
    output.append(buffer, n);
  std::vector<std::string> lines;
  for (size_t start = 0; start < output.size();) {
    // A last line without LF ends at the output's end; start then passes the size and the loop
    // stops.
    const size_t end = std::min(output.find('\n', start), output.size());
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Empty lines, including those of blank CR LF pairs, are left out.
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace runtime::test
