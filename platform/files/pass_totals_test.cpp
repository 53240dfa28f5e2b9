// The sums of a pass: they count exactly the records whose writes were committed, add up
// over the runs of a pass, start from zero for a pass that replaces another, and are kept
// in files whose progress tables were made before runs kept sums.
#include "platform/files/pass_totals.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/files/errors.h"
#include "platform/files/fault_vfs.h"
#include "platform/files/keyed_file_fixture.h"
#include "platform/files/test_sql.h"

namespace files {
namespace {

using runtime::Int128;
using test::Table;
using PassTotalsTest = test::FiveRecordFileTest;

const std::vector<std::string> kNames = {"amount", "big"};
const Int128 kBig = Int128{1} << 80;  // beyond SQLite's 64-bit integers

// Puts the next `count` records of the walk, each adding (1, kBig) to the run's sums.
void PutNext(Table& t, int count) {
  const std::vector<Int128> each = {1, kBig};
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(t.file.Next(), 0) << t.file.Detail();
    ASSERT_EQ(t.file.Put(each), 0) << t.file.Detail();
  }
}

std::map<std::string, Int128> SumsOf(Table& t, const std::string& path) {
  KeyedFile::Progress progress;
  EXPECT_EQ(t.file.Open(path), 0) << t.file.Detail();
  EXPECT_EQ(t.file.ReadProgress(&progress), 0) << t.file.Detail();
  t.file.Close();
  return progress.totals;
}

TEST_F(PassTotalsTest, SumsCountTheCommittedRecordsOnceOverTheRunsOfAPass) {
  test::FaultVfs vfs;  // before the file is opened: its connections go through it
  Table t;
  std::string other_pass;
  // A file whose progress tables were made before runs kept sums.
  ASSERT_EQ(t.file.Open(path_), 0);
  ASSERT_EQ(t.file.BeginProgress("antigua", "", &other_pass), 0) << t.file.Detail();
  ASSERT_EQ(t.file.Close(), 0);
  EXPECT_EQ(test::SqlFile(path_).Exec("DROP TABLE progress_totals"), "");

  // First run, replacing that pass: two records committed, then a group whose commit fails
  // goes back with its sums.
  ASSERT_EQ(t.file.Open(path_), 0);
  ASSERT_EQ(t.file.BeginProgress("pasada", "antigua", &other_pass, kNames), 0) << t.file.Detail();
  ASSERT_EQ(t.file.SetStart(test::kCode), 0);
  PutNext(t, 2);
  ASSERT_EQ(t.file.Commit(), 0);
  vfs.Fail(path_ + "-journal", test::FaultVfs::Fault::kSyncError);
  PutNext(t, 1);
  EXPECT_EQ(t.file.Close(), kFileSystemError);
  vfs.Clear();
  EXPECT_EQ(SumsOf(t, path_), (std::map<std::string, Int128>{{"amount", 2}, {"big", 2 * kBig}}));

  // The continued run converts the three records left and adds its sums to the first run's.
  ASSERT_EQ(t.file.Open(path_), 0);
  ASSERT_EQ(t.file.BeginProgress("pasada", "antigua", &other_pass, kNames), 0) << t.file.Detail();
  ASSERT_EQ(t.file.SetStart(test::kCode), 0);
  int converted = 0;
  const std::vector<Int128> each = {1, kBig};
  while (t.file.Next() == 0) {
    if (t.file.Marked()) continue;
    ASSERT_EQ(t.file.Put(each), 0) << t.file.Detail();
    ++converted;
  }
  int64_t left = -1;
  ASSERT_EQ(t.file.EndProgress(&left), 0) << t.file.Detail();
  ASSERT_EQ(t.file.Close(), 0);
  EXPECT_EQ(converted, 3);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(SumsOf(t, path_), (std::map<std::string, Int128>{{"amount", 5}, {"big", 5 * kBig}}));

  // A pass that replaces it starts from zero.
  ASSERT_EQ(t.file.Open(path_), 0);
  ASSERT_EQ(t.file.BeginProgress("otra", "pasada", &other_pass, kNames), 0) << t.file.Detail();
  ASSERT_EQ(t.file.SetStart(test::kCode), 0);
  PutNext(t, 1);
  ASSERT_EQ(t.file.Close(), 0);
  EXPECT_EQ(SumsOf(t, path_), (std::map<std::string, Int128>{{"amount", 1}, {"big", kBig}}));
}

}  // namespace
}  // namespace files
