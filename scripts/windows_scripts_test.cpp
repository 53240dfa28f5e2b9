// The Windows scripts, as delivered: their bytes, checked on every platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = DINARVEX_SOURCE_DIR;

std::string Read(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The Windows scripts, as delivered: ASCII, CR LF after every line but the last, and the
// copy scripts ending with their exit code after the pause.
TEST(WindowsScripts, AreAsciiWithCrLfAndNoFinalLineBreak) {
  struct Case {
    const char* name;
    const char* last_line;
    const char* holds;  // a text of the script
  };
  const Case cases[] = {
      {"RESBACK.BAT", "exit /b %Fallo%", "echo   SORVANE  -  Reconversion"},
      {"RESREST.BAT", "exit /b %Fallo%", "echo   Restauracion de los datos"},
      {"ini.cmd", "goto :eof", "if /i \"%%A\"==\"[%~2]\""},
      {"LIMPIA.BAT", "pause", "echo LIMPIA VALORES"},
      {"ini.bat", "WScript.Quit(0);", "cscript /nologo /e:jscript"},
  };
  for (const Case& c : cases) {
    std::string bytes = Read(kSource / "scripts" / c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << c.name << " at " << i;
      }
      if (bytes[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << c.name << " at " << i;
      }
    }
    // wine's cmd reads a script's own text in code page 437 and Windows' in the console's
    // (1252 once the script has switched to it): only ASCII shows the same under both.
    EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(),
                            [](char b) { return static_cast<unsigned char>(b) >= 0x80; }),
              0)
        << c.name;
    EXPECT_NE(bytes.back(), '\n') << c.name;
    if (c.last_line != nullptr) {
      EXPECT_EQ(bytes.substr(bytes.rfind("\r\n") + 2), c.last_line) << c.name;
    }
    EXPECT_NE(bytes.find(c.holds), std::string::npos) << c.name;
  }
}

// The names of the variables `bytes` expands, "%NAME%" or "%NAME:...%" (a substring or a
// replacement) within one line, read from left to right.
std::set<std::string> Expansions(const std::string& bytes) {
  const auto starts_name = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  const auto in_name = [&](char c) { return starts_name(c) || (c >= '0' && c <= '9'); };
  std::set<std::string> names;
  for (size_t at = bytes.find('%'); at != std::string::npos; at = bytes.find('%', at + 1)) {
    if (at + 1 >= bytes.size() || !starts_name(bytes[at + 1])) continue;
    size_t end = at + 2;
    while (end < bytes.size() && in_name(bytes[end])) ++end;
    const std::string name = bytes.substr(at + 1, end - at - 1);
    if (end < bytes.size() && bytes[end] == ':') end = bytes.find_first_of("%\r\n", end);
    if (end == std::string::npos || bytes[end] != '%') continue;
    names.insert(name);
    at = end;
  }
  return names;
}

// A value expanded with "%" is parsed again, so that a "&" in a data path runs what follows
// it, and wine's cmd expands a "%" or "!" inside an expanded value once more. So the
// scripts run without delayed expansion and expand with "%" only their own counters and
// one character of a line; every text of the settings file stays in FOR variables.
TEST(WindowsScripts, ExpandNoTextOfTheSettingsFile) {
  struct Case {
    const char* name;
    std::set<std::string> expanded;  // every "%NAME%" and "%NAME:...%" the script holds
  };
  const Case cases[] = {
      {"RESBACK.BAT", {"Copiados", "Fallo", "Pagina"}},
      {"RESREST.BAT", {"Copiados", "Fallo", "Pagina"}},
      {"ini.cmd", {"c", "inicio"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "%%" is a FOR variable or a literal "%": dropped before the search.
    std::string bytes;
    const std::string script = Read(kSource / "scripts" / c.name);
    for (size_t at = 0; at < script.size(); ++at) {
      if (script.compare(at, 2, "%%") == 0) {
        ++at;
      } else {
        bytes += script[at];
      }
    }
    EXPECT_EQ(Expansions(bytes), c.expanded);
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("rem ", 0) != 0) {
        EXPECT_EQ(line.find('!'), std::string::npos) << line;
      }
    }
    EXPECT_NE(bytes.find("setlocal EnableExtensions DisableDelayedExpansion\r\n"),
              std::string::npos);
  }
}

}  // namespace
