#include "platform/runtime/ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/runtime/test_support.h"

namespace runtime {
namespace {

class Ini : public ::testing::Test {
 protected:
  void Write(std::string_view bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
  std::string Read() { return test::ReadWholeFile(file_); }
  std::string Get(std::string_view section, std::string_view key) {
    return GetIni(section, key, "<none>", file_);
  }

  const test::TestFolder folder_;
  const std::filesystem::path dir_ = folder_.path();
  // Members initialize in declaration order, so folder_ must stay declared before dir_ and file_,
  // which are built from its path.
  const std::string file_ = (dir_ / "Sorvane.ini").string();
};

TEST_F(Ini, MissingFileGivesTheDefault) {
  // A blank default, not an empty one, shows that the default comes back exactly as it was given.
  EXPECT_EQ(GetIni("Sistemas", "RutaDatos", " ", file_), " ");
}

TEST_F(Ini, ReadsKeysAsTheSuiteWritesThem) {
  // Each line tests one rule: a key before any section, the same key in another section, blanks
  // inside the brackets, a comment, a line without "=", blanks around name and value, a repeat in
  // other case, an empty value, 1252 bytes, an accented section, LF-only lines and a second
  // appearance of the section. A hex escape would also swallow the hex letters that follow it, so
  // strings such as "Pe\xF1" "a" are split in two.
  Write(
      "RutaDatos=before any section\r\n"
      "[Otra]\r\nRutaDatos=other section\r\n"
      "[ Sistemas ]\r\n"
      "; RutaDatos=a comment\r\n"
      "Fotos\r\n"
      "  RutaDatos =  D:\\SUITE\\DADM   \r\n"
      "RUTADATOS=second line of the same key\r\n"
      "Copias=\r\n"
      "Estacion=Pe\xF1"
      "a \xD1\r\n"
      "[Configuraci\xF3n]\r\n"
      "A\xF1o=2026\n"
      "[sistemas]\n"
      "usacaja=1\n");
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Sistemas", "RutaDatos", "D:\\SUITE\\DADM"},  // first line counts, blanks trimmed
      {"SISTEMAS", "rutadatos", "D:\\SUITE\\DADM"},
      {"Sistemas", "Copias", ""},
      {"Sistemas", "Fotos", "<none>"},  // a line without "="
      {"Sistemas", "; RutaDatos", "<none>"},
      {"Sistemas", "Estacion", "Peña Ñ"},  // code page 1252 read as UTF-8
      {"CONFIGURACIÓN", "AÑO", "2026"},
      {"Sistemas", "usacaja", "1"},  // the section's second appearance
      {"Otra", "RutaDatos", "other section"},
      {"Sistemas", "Reportes", "<none>"},
      {"Nada", "RutaDatos", "<none>"},
  };
  // All cases share one check, so the message names the section and key that failed.
  for (const auto& c : cases) {
    EXPECT_EQ(Get(c.section, c.key), c.value) << c.section << " " << c.key;
  }
}

// Line ends and a byte-order mark as other editors write them; a key added to a file of
// CR-only lines goes after the section's last line all the same.
TEST_F(Ini, ReadsFilesAsOtherEditorsWriteThem) {
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"CR alone", "[Sistemas]\rFotos=F\rRutaDatos=D:\\A\r"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Sistemas]\r\nFotos=F\r\nRutaDatos=D:\\A\r\n"},
      {"mark and CR alone, no final end", "\xEF\xBB\xBF[Sistemas]\rFotos=F\rRutaDatos=D:\\A"},
      {"mixed ends", "[Sistemas]\nFotos=F\r\rRutaDatos=D:\\A\r\n"},
  };
  // SCOPED_TRACE names the file in a failure. Write rewrites the file for each case, so the
  // "Nuevo" line put by one case is gone in the next.
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    Write(f.bytes);
    EXPECT_EQ(Get("Sistemas", "RutaDatos"), "D:\\A");
    EXPECT_EQ(Get("Sistemas", "Fotos"), "F");
    // Reading both old keys again after the put shows that the new line did not merge with a
    // CR-only line or with a last line that has no line end.
    ASSERT_TRUE(PutIni("Sistemas", "Nuevo", "n", file_));
    EXPECT_EQ(Get("Sistemas", "Nuevo"), "n");
    EXPECT_EQ(Get("Sistemas", "RutaDatos"), "D:\\A");
  }
}

// Every line of a key, each with its number as an editor counts lines, whatever ends them.
TEST_F(Ini, GetAllGivesEveryLineOfTheKeyWithItsNumber) {
  Write(
      "\xEF\xBB\xBF[Sistemas]\r\n"
      "RutaDatos= D:\\A \r\n"
      "[Otra]\rRutaDatos=other section\r"
      "[sistemas]\n"
      "; RutaDatos=a comment\n"
      "rutadatos=\n"
      "\n"
      "RUTADATOS =D:\\B");
  const std::vector<IniEntry> entries = IniFile(file_).GetAll("SISTEMAS", "RutaDatos");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].line, 2u);
  EXPECT_EQ(entries[0].value, "D:\\A");
  EXPECT_EQ(entries[1].line, 7u);
  EXPECT_EQ(entries[1].value, "");
  EXPECT_EQ(entries[2].line, 9u);
  EXPECT_EQ(entries[2].value, "D:\\B");
  EXPECT_EQ(IniFile(file_).Get("Sistemas", "RutaDatos", "<none>"), "D:\\A");
  EXPECT_TRUE(IniFile(file_).GetAll("Sistemas", "Fotos").empty());
  // A file that cannot be read gives an empty list, not an error.
  EXPECT_TRUE(IniFile((dir_ / "missing.ini").string()).GetAll("Sistemas", "RutaDatos").empty());
}

// A file saved "as Unicode" (UTF-16, either byte order) is told by its byte-order mark;
// no key of it reads.
TEST_F(Ini, SavedAsUtf16IsToldByTheByteOrderMark) {
  // Besides real marks, the table holds bytes that only look like one: FF FE inside a value, the
  // UTF-8 mark, a single mark byte and an empty file.
  const struct {
    const char* name;
    std::string bytes;
    bool utf16;
  } files[] = {
      {"little endian", test::Utf16("[S]\r\nk=v\r\n"), true},
      {"big endian", test::Utf16("[S]\r\nk=v\r\n", true), true},
      {"code page 1252", "[S]\r\nk=\xFF\xFE\r\n", false},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[S]\r\nk=v\r\n", false},
      {"one byte of a mark", "\xFF", false},
      {"empty", "", false},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    Write(f.bytes);
    EXPECT_EQ(SavedAsUtf16(file_), f.utf16);
    // Only the UTF-16 files are read back, since this test is about their keys being unreadable.
    if (f.utf16) {
      EXPECT_EQ(Get("S", "k"), "<none>");
    }
  }
  EXPECT_FALSE(SavedAsUtf16((dir_ / "missing.ini").string()));
}

TEST_F(Ini, PutRewritesOnlyTheLineItChanges) {
  // Mixed line ends, a trailing "; old" in the value and a blank line closing the first section
  // set up each rule of the expected bytes below.
  Write("[Sistemas]\r\nRutaDatos = D:\\A ; old\r\nFotos=F\r\n\r\n[Otra]\r\nx=1\n");
  ASSERT_TRUE(PutIni("SISTEMAS", "rutadatos", "E:\\Año", file_));
  ASSERT_TRUE(PutIni("Sistemas", "Nuevo", "n", file_));
  ASSERT_TRUE(PutIni("Añadida", "k", "v", file_));
  // The rewritten line keeps "RutaDatos " up to "=" and drops " ; old". "Año" is stored as its
  // 1252 byte. Nuevo goes after Fotos, before the blank line. The new section starts after an
  // added CR LF, and new lines end in CR LF.
  EXPECT_EQ(Read(),
            "[Sistemas]\r\nRutaDatos =E:\\A\xF1o\r\nFotos=F\r\nNuevo=n\r\n\r\n[Otra]\r\nx=1\n"
            "\r\n[A\xF1"
            "adida]\r\nk=v\r\n");
  EXPECT_EQ(Get("Sistemas", "RutaDatos"), "E:\\Año");
  EXPECT_EQ(Get("añadida", "K"), "v");
}

TEST_F(Ini, PutCreatesAMissingFile) {
  // A missing file is created with just the header and the key, each line ending in CR LF.
  ASSERT_TRUE(PutIni("__Dont_Touch_Me__", "Sectors", "Main", file_));
  EXPECT_EQ(Read(), "[__Dont_Touch_Me__]\r\nSectors=Main\r\n");
}

TEST_F(Ini, PutRefusesWhatWouldDamageTheFile) {
  Write("[S]\r\nk=1\r\n");
  // Each refused put must leave the file byte for byte as it was; the Read check below covers all
  // three.
  EXPECT_FALSE(PutIni("S", "k", "1\r\nx=2", file_));
  EXPECT_FALSE(PutIni("S]", "k", "1", file_));
  EXPECT_FALSE(PutIni("S", "k=", "1", file_));
  EXPECT_EQ(Read(), "[S]\r\nk=1\r\n");
  // When the folder itself does not exist, the file cannot be created and PutIni returns false.
  EXPECT_FALSE(PutIni("S", "k", "1", (dir_ / "missing" / "x.ini").string()));
}

}  // namespace
}  // namespace runtime
