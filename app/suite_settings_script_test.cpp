// The suite's settings as the program reads them and as the POSIX port of the backup
// script reads them. The script is run through sh, so these belong to the Linux build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/data_paths.h"
#include "app/globals.h"
#include "app/suite_checks.h"
#include "app/suite_settings.h"
#include "app/testing/suite_folder.h"
#include "platform/runtime/command.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/test_support.h"

namespace app {
namespace {

using runtime::test::ReadWholeFile;

namespace fs = std::filesystem;

// A suite folder with the program folder laid out by the install step, the current one.
class SuiteSettingsScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    suite_folder_.LayOut({.demo = false, .installed = true});
    InitGlobals();
  }

  void Write(const std::string& bytes) {
    std::ofstream(suite_ / "Sorvane.ini", std::ios::binary) << bytes;
  }

  test::SuiteFolder suite_folder_;
  const fs::path& suite_ = suite_folder_.path();
  const fs::path& program_ = suite_folder_.program();
};

// The suite's settings file as the program reads it and as the backup script reads it,
// over values that used to part them: both must name the same folder. The program folder
// is laid out by the install step; the script runs as the program runs it and copies
// the folder's one record file.
TEST_F(SuiteSettingsScriptTest, ProgramAndBackupScriptFindTheSameFolder) {
  const fs::path& suite = suite_;
  const fs::path& program = program_;
  const std::string abs = suite.string() + "/Datos/";
  struct Case {
    std::string value;   // as written after "Rutadatos=", UTF-8 (stored in code page 1252)
    std::string folder;  // the folder it names, from the suite's folder
  } cases[] = {
      {abs + "Plana", "Datos/Plana"},
      {" \t" + abs + "Blancos \t ", "Datos/Blancos"},
      {abs + "a=b==c", "Datos/a=b==c"},
      {"=igual", "=igual"},
      {abs + "Nómina año", "Datos/Nómina año"},
      {"Datos/Euro€", "Datos/Euro€"},
      {"Datos/Relativa", "Datos/Relativa"},
      {"Datos/../Datos/Arriba", "Datos/Arriba"},
      {abs + "a&b;c$d`e'f\"g!h%i|j", "Datos/a&b;c$d`e'f\"g!h%i|j"},
      {"Datos/dos  blancos", "Datos/dos  blancos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const fs::path folder = suite / c.folder;
    fs::create_directories(folder);
    std::ofstream(folder / "CFPARAME.VQF", std::ios::binary) << c.folder;
    Write("[Sistemas]\r\nRutadatos=" + runtime::Utf8ToCp1252(c.value) + "\r\n");

    InitGlobals();
    ASSERT_EQ(SetDataRoot(), "");
    ASSERT_EQ(ReadSuiteSettings(suite / "Sorvane.ini"), "");
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(GLO::RUTADATOS.value(), folder, error)) << GLO::RUTADATOS.value();

    const fs::path copy = program / "CopiasREC" / ".nueva" / "Dadm" / "CFPARAME.VQF";
    fs::remove(copy);
    ASSERT_EQ(runtime::RunCommand("cmd.exe /c .\\RESBACK.BAT,1").exit_code, 0);
    EXPECT_EQ(ReadWholeFile(copy), c.folder);
    fs::remove_all(folder);
  }
}

// Settings files as editors write them, old ones too: the program and the backup script
// read the key from each, whatever its spelling.
TEST_F(SuiteSettingsScriptTest, ProgramAndBackupScriptReadSettingsFilesAsEditorsWriteThem) {
  const fs::path& suite = suite_;
  const fs::path& program = program_;
  const fs::path folder = suite / "Datos";
  fs::create_directories(folder);
  std::ofstream(folder / "CFPARAME.VQF", std::ios::binary) << "parametros";
  const std::string path = folder.string();
  struct Case {
    const char* name;
    std::string settings;
  } cases[] = {
      {"CR LF", "[Sistemas]\r\nCopias=1\r\nRutadatos=" + path + "\r\n"},
      {"LF", "[Sistemas]\nCopias=1\nRutadatos=" + path + "\n"},
      {"CR alone", "[Sistemas]\rCopias=1\rRutadatos=" + path + "\r"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Sistemas]\r\nRutadatos=" + path + "\r\n"},
      {"byte-order mark and CR alone", "\xEF\xBB\xBF[Sistemas]\rRutadatos=" + path},
      {"the key as the start-up box spells it", "[Sistemas]\r\nRutaDatos=" + path + "\r\n"},
      {"capitals", "[SISTEMAS]\r\nRUTADATOS=" + path + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.settings);
    InitGlobals();
    ASSERT_EQ(SetDataRoot(), "");
    ASSERT_EQ(ReadSuiteSettings(suite / "Sorvane.ini"), "");
    EXPECT_EQ(GLO::RUTADATOS.value(), path);

    const fs::path copy = program / "CopiasREC" / ".nueva" / "Dadm" / "CFPARAME.VQF";  // staged
    fs::remove(copy);
    ASSERT_EQ(runtime::RunCommand("cmd.exe /c .\\RESBACK.BAT,1").exit_code, 0);
    EXPECT_EQ(ReadWholeFile(copy), "parametros");
  }
}

// A key written again, and a file saved as UTF-16: the program starts on a data folder
// only when the backup script copies that folder, and else refuses it, as the script
// copies neither folder.
TEST_F(SuiteSettingsScriptTest, ProgramAndBackupScriptReadOrRefuseASettingsFileAlike) {
  const fs::path& suite = suite_;
  const fs::path& program = program_;
  const fs::path first = suite / "Datos", second = suite / "Vacia";
  for (const fs::path& folder : {first, second}) {
    fs::create_directories(folder);
    std::ofstream(folder / "CFPARAME.VQF", std::ios::binary) << folder.filename().string();
  }
  struct Case {
    const char* name;
    std::string settings;
    bool read;  // else refused
  } cases[] = {
      {"the same folder twice",
       "[Sistemas]\r\nRutaDatos=" + first.string() + "\r\nRUTADATOS=" + first.string() + "\r\n",
       true},
      {"two folders",
       "[Sistemas]\r\nRutaDatos=" + first.string() + "\r\nRUTADATOS=" + second.string() + "\r\n",
       false},
      {"saved as UTF-16",
       runtime::test::Utf16("[Sistemas]\r\nRutaDatos=" + first.string() + "\r\n"), false},
  };
  const fs::path copy = program / "CopiasREC" / ".nueva" / "Dadm" / "CFPARAME.VQF";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.settings);
    InitGlobals();
    ASSERT_EQ(SetDataRoot(), "");
    const std::string settings = (suite / "Sorvane.ini").string();
    std::string refusal = CheckSettingsFile(settings);
    if (refusal.empty()) refusal = ReadSuiteSettings(settings);
    EXPECT_EQ(refusal.empty(), c.read) << refusal;
    if (c.read) {
      EXPECT_EQ(GLO::RUTADATOS.value(), first.string());
    }
    runtime::RunCommand("cmd.exe /c .\\RESBACK.BAT,1");
    EXPECT_EQ(fs::exists(copy) ? ReadWholeFile(copy) : "", c.read ? "Datos" : "");
  }
}

}  // namespace
}  // namespace app
