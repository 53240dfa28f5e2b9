// The platform's Env, on the platform the tests run on: the codes of missing files and
// folders, replacing an existing file, folders, file identity, the share and whole-file
// locks between two opens of one file, and what a test installs in its place.
#include "platform/runtime/env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/runtime/fault_env.h"
#include "platform/runtime/manual_clock_env.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/test_support.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

class EnvTest : public ::testing::Test {
 protected:
  static std::string Contents(const std::string& path) { return test::ReadWholeFile(PathOf(path)); }
  static void Write(const std::string& path, const std::string& bytes) {
    test::WriteWholeFile(PathOf(path), bytes);
  }

  const test::TestFolder folder_;
  Env* const env_ = Env::Default();
};

TEST_F(EnvTest, MissingFileAndMissingFolderHaveTheirOwnCodes) {
  std::unique_ptr<File> file;
  EXPECT_EQ(env_->OpenFile(folder_.In("NOHAY.VQF"), false, &file, nullptr), kFileNotFound);
  EXPECT_EQ(env_->OpenFile(JoinPath(folder_.In("No existe"), "NOHAY.VQF"), false, &file, nullptr),
            kPathNotFound);
  EXPECT_EQ(file, nullptr);
}

TEST_F(EnvTest, MoveOverReplacesAnExistingFile) {
  Write(folder_.In("viejo"), "contenido viejo");
  Write(folder_.In("nuevo"), "contenido nuevo");
  ASSERT_EQ(env_->MoveOver(folder_.In("nuevo"), folder_.In("viejo")), kNoError);
  EXPECT_EQ(Contents(folder_.In("viejo")), "contenido nuevo");
  EXPECT_FALSE(fs::exists(PathOf(folder_.In("nuevo"))));
}

// A backup is promoted by renaming folders full of copies, under Spanish names.
TEST_F(EnvTest, FoldersAreMadeRenamedAndRemovedWithWhatTheyHold) {
  const std::string staged = folder_.In("Copias nuevas"), promoted = folder_.In("Nómina");
  ASSERT_EQ(env_->MakeFolder(staged), kNoError);
  EXPECT_EQ(env_->MakeFolder(staged), kNoError);  // already there
  Write(JoinPath(staged, "NMEMPLEA.VQF"), "empleados");
  // A file is in the way.
  EXPECT_NE(env_->MakeFolder(JoinPath(staged, "NMEMPLEA.VQF")), kNoError);
  ASSERT_EQ(env_->RenameFolder(staged, promoted), kNoError);
  EXPECT_EQ(Contents(JoinPath(promoted, "NMEMPLEA.VQF")), "empleados");
  EXPECT_FALSE(fs::exists(PathOf(staged)));
  EXPECT_EQ(env_->RenameFolder(staged, folder_.In("otra")), kFileNotFound);

  std::unique_ptr<File> file;
  ASSERT_EQ(env_->OpenFile(JoinPath(promoted, "MARCA"), true, &file, nullptr), kNoError);
  ASSERT_EQ(file->WriteAt("x", 1, 0), kNoError);
  EXPECT_EQ(file->Sync(), kNoError);
  ASSERT_EQ(file->Close(), kNoError);
  env_->RemoveTree(promoted);
  EXPECT_FALSE(fs::exists(PathOf(promoted)));
  env_->RemoveTree(promoted);  // nothing left to remove
}

// The commit groups tell the opens of one file from opens of two files by this.
TEST_F(EnvTest, IdentityTellsOneFileByTwoNamesFromTwoFiles) {
  fs::create_directories(PathOf(folder_.In("sub")));
  Write(folder_.In("A.VQF"), "a");
  Write(folder_.In("B.VQF"), "b");
  FileIdentity a{}, a_again{}, b{};
  ASSERT_EQ(env_->IdentityOf(folder_.In("A.VQF"), &a), kNoError);
  ASSERT_EQ(env_->IdentityOf(JoinPath(JoinPath(folder_.In("sub"), ".."), "A.VQF"), &a_again),
            kNoError);
  ASSERT_EQ(env_->IdentityOf(folder_.In("B.VQF"), &b), kNoError);
  EXPECT_EQ(a, a_again);
  EXPECT_NE(a, b);
  EXPECT_EQ(env_->IdentityOf(folder_.In("C.VQF"), &b), kFileNotFound);
}

// Two opens of one file exclude each other as two stations would; the lock bytes lie far
// beyond the data, so neither lock stops the other open from reading and writing.
TEST_F(EnvTest, LocksOfOneOpenBindTheOtherAndLeaveTheDataFree) {
  std::unique_ptr<File> first, second;
  ASSERT_EQ(env_->OpenFile(folder_.In("T.lck"), true, &first, nullptr), kNoError);
  ASSERT_EQ(env_->OpenFile(folder_.In("T.lck"), true, &second, nullptr), kNoError);

  ASSERT_EQ(first->TakeOpenShare(false), kNoError);
  EXPECT_EQ(second->TakeOpenShare(false), kNoError);  // both share
  EXPECT_EQ(second->TakeSoleShare(), kAccessDenied);

  ASSERT_EQ(first->TryLockWholeFile(), kNoError);
  EXPECT_EQ(second->TryLockWholeFile(), kFileLocked);
  EXPECT_EQ(second->WriteAt("datos", 5, 0), kNoError);
  char read[5];
  EXPECT_EQ(first->ReadAt(read, 5, 0), kNoError);
  EXPECT_EQ(std::string(read, 5), "datos");
  EXPECT_EQ(first->ReadAt(read, 5, 3), kFileSystemError);  // short read

  first->UnlockWholeFile();
  EXPECT_EQ(second->TryLockWholeFile(), kNoError);
}

// What the backup and the settings ask of a folder: its names, what each is, sizes, the
// time of a file's last write, and free space; a file's whole bytes in and out.
TEST_F(EnvTest, FoldersAreListedAndWhatTheyHoldIsToldApart) {
  ASSERT_EQ(MakeFolders(env_, JoinPath(folder_.In("Copias"), "Dadm")), kNoError);
  ASSERT_EQ(WriteFileBytes(env_, folder_.In("Año.VQF"), "registros", nullptr), kNoError);
  ASSERT_EQ(WriteFileBytes(env_, folder_.In("Año.VQF"), "uno", nullptr),
            kNoError);  // cut to its new bytes
  std::vector<std::string> names;
  ASSERT_EQ(env_->ListFolder(folder_.path().string(), &names), kNoError);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Año.VQF", "Copias"}));
  EXPECT_NE(env_->ListFolder(folder_.In("No existe"), &names), kNoError);
  EXPECT_TRUE(names.empty());

  struct Case {
    std::string path;
    PathKind kind;
  };
  for (const Case& c :
       {Case{folder_.In("Año.VQF"), PathKind::kFile}, Case{folder_.In("Copias"), PathKind::kFolder},
        Case{folder_.In("No existe"), PathKind::kMissing}}) {
    EXPECT_EQ(env_->KindOf(c.path), c.kind) << c.path;
  }
  EXPECT_TRUE(CanReadFile(env_, folder_.In("Año.VQF")));
  EXPECT_FALSE(CanReadFile(env_, folder_.In("Copias")));

  std::string bytes;
  ASSERT_EQ(ReadFileBytes(env_, folder_.In("Año.VQF"), &bytes), kNoError);
  EXPECT_EQ(bytes, "uno");
  int64_t size = 0, written = 0, again = 0;
  ASSERT_EQ(env_->SizeOfFile(folder_.In("Año.VQF"), &size), kNoError);
  EXPECT_EQ(size, 3);
  ASSERT_EQ(env_->LastWriteOf(folder_.In("Año.VQF"), &written), kNoError);
  ASSERT_EQ(env_->LastWriteOf(folder_.In("Año.VQF"), &again), kNoError);
  EXPECT_EQ(written, again);
  EXPECT_EQ(env_->LastWriteOf(folder_.In("No existe"), &written), kFileNotFound);
  uint64_t free_bytes = 0;
  ASSERT_EQ(env_->FreeSpace(folder_.In("Copias"), &free_bytes), kNoError);
  EXPECT_GT(free_bytes, 0u);
  EXPECT_EQ(env_->RemoveFile(folder_.In("Año.VQF"), nullptr), kNoError);
  EXPECT_EQ(env_->RemoveFile(folder_.In("Año.VQF"), nullptr), kNoError);  // nothing left to remove
}

// Two appenders of one log, as two runs of the program: each line lands whole at the end.
TEST_F(EnvTest, AppendersWriteAtTheEndOfWhatOthersAppended) {
  std::unique_ptr<AppendFile> first, second;
  ASSERT_EQ(env_->OpenForAppending(folder_.In("registro.log"), &first, nullptr), kNoError);
  ASSERT_EQ(env_->OpenForAppending(folder_.In("registro.log"), &second, nullptr), kNoError);
  ASSERT_EQ(first->Append("uno\r\n"), kNoError);
  ASSERT_EQ(second->Append("dos\r\n"), kNoError);
  ASSERT_EQ(first->Append("tres\r\n"), kNoError);
  EXPECT_EQ(Contents(folder_.In("registro.log")), "uno\r\ndos\r\ntres\r\n");
}

// An installed Env is every later Default()'s; a wrapper changes only what it overrides.
TEST_F(EnvTest, AnInstalledEnvServesTheWholeProcessUntilItIsTakenAway) {
  Write(folder_.In("nuevo"), "contenido");
  test::FaultEnv faults;
  faults.Fail("viejo", test::FaultEnv::Fault::kRenameError);
  Env::Install(&faults);
  EXPECT_EQ(Env::Default(), &faults);
  EXPECT_EQ(Env::Default()->MoveOver(folder_.In("nuevo"), folder_.In("viejo")), kFileSystemError);
  EXPECT_EQ(Env::Default()->KindOf(folder_.In("nuevo")), PathKind::kFile);  // passed through
  Env::Install(nullptr);
  EXPECT_EQ(Env::Default(), Env::Platform());
  EXPECT_EQ(Env::Default()->MoveOver(folder_.In("nuevo"), folder_.In("viejo")), kNoError);
}

// A wait asks the Env's clock: on one that moves only while the waiter sleeps, a wait of
// seconds tries until its deadline and takes no time.
TEST_F(EnvTest, RetryWhileWaitsOnTheEnvsClockUntilItsDeadline) {
  test::ManualClockEnv clock;
  int tries = 0;
  EXPECT_EQ(RetryWhile(&clock, kFileLocked, 1000000, 20000, [&] { return ++tries, kFileLocked; }),
            kFileLocked);
  EXPECT_EQ(tries, 51);  // at 0, 20 ms, ..., 1 s
  EXPECT_EQ(clock.NowMicros(), 1000000);
  tries = 0;
  EXPECT_EQ(RetryWhile(&clock, kFileLocked, 1000000, 20000,
                       [&] { return ++tries < 3 ? kFileLocked : kNoError; }),
            kNoError);
  EXPECT_EQ(tries, 3);
}

}  // namespace
}  // namespace runtime
