/*
 * Tests the path helpers against the real disk and current folder: JoinPath's clipping, ShortPath
 * of the empty path, the round trip from short to long form, and LongPath's resolving of "..".
 * Expected texts are built from kPathSeparator, so the same cases hold on both platforms.
 */
#include "platform/runtime/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime/test_support.h"

namespace runtime {
namespace {

TEST(PathsTest, JoinClipsTheFolderAndUsesThePlatformSeparator) {
  const std::string sep(1, kPathSeparator);
  struct Case {
    std::string folder, name, expected;
  } cases[] = {
      {"D:" + sep + "SUITE" + sep + "DADM   ", "CFPARAME.VQF",
       "D:" + sep + "SUITE" + sep + "DADM" + sep + "CFPARAME.VQF"},
      {" ", "BANCOS.VQF", sep + "BANCOS.VQF"},
      {"", "BANCOS.VQF", sep + "BANCOS.VQF"},
      {"  lead", "x", "  lead" + sep + "x"},  // only trailing blanks go
  };
  // All cases share one check, so the folder text is printed with a failure.
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.expected) << c.folder;
}

TEST(PathsTest, ShortPathOfTheEmptyPathIsTheCurrentFoldersShortForm) {
  const std::string here = CurrentFolder();
  EXPECT_EQ(here, std::filesystem::current_path().string());
  EXPECT_EQ(ShortPath(""), ShortPath(here));
  // A path that does not exist has no short form, so it comes back unchanged, non-ASCII bytes
  // included.
  EXPECT_EQ(ShortPath("/no/such/folder/ñ"), "/no/such/folder/ñ");  // a missing path is itself
}

// The program keeps its data root in the short form and shows the long one.
TEST(PathsTest, TheLongFormOfTheShortFormIsThePathItself) {
  const test::TestFolder parent;
  // Where the platform has short forms this name differs from its short form; elsewhere ShortPath
  // gives the path back, and both checks still hold.
  const std::filesystem::path folder =
      parent.path() / u8"Carpeta del programa con un nombre largo ñ";
  std::filesystem::create_directory(folder);
  const std::u8string utf8 = folder.u8string();
  // The expected text comes from u8string, so it is UTF-8 on Windows too, as LongPath returns it.
  const std::string path(utf8.begin(), utf8.end());
  const std::string short_form = ShortPath(path);
  EXPECT_LE(short_form.size(), path.size());
  EXPECT_EQ(LongPath(short_form), path);
}

// The suite's folder is the program folder followed by ".."; a person is shown the folder
// that names.
TEST(PathsTest, LongPathResolvesTheParentOfTheProgramFolder) {
  namespace fs = std::filesystem;
  const test::TestFolder folder;
  const fs::path suite = folder.path() / "suite_ñ";
  fs::create_directories(suite / "Dinarvex");
  const std::string sep(1, kPathSeparator);
  // The expected text comes from LongPath itself, so links in the temporary folder resolve the
  // same way on both sides.
  const std::string expected = LongPath(suite.string());
  EXPECT_EQ(LongPath((suite / "Dinarvex").string() + sep + ".."), expected);
  // The "." and the missing "no_existe" followed by ".." cancel out, leaving the program folder
  // itself.
  EXPECT_EQ(LongPath((suite / "Dinarvex").string() + sep + "." + sep + "no_existe" + sep + ".."),
            LongPath((suite / "Dinarvex").string()));
  EXPECT_EQ(expected.find(".."), std::string::npos);
}

TEST(PathsTest, FolderOfKeepsTheSeparatorAndGivesTheCurrentFolderForABareName) {
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(FolderOf(JoinPath(sep + "Datos", "IVPROSER.VQF")), sep + "Datos" + sep);
  EXPECT_EQ(FolderOf(sep + "IVPROSER.VQF"), sep);
  // A bare name has no separator, so it lies in the current folder, ".".
  EXPECT_EQ(FolderOf("IVPROSER.VQF"), ".");
}

}  // namespace
}  // namespace runtime
