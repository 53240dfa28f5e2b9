// The write group: every move of its states, durable commits, a group that SQLite rolls
// back, peers that read each other's writes, and a station that keeps the file in a write.
#include "platform/files/write_group.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files/errors.h"
#include "platform/files/fault_vfs.h"
#include "platform/files/keyed_file_fixture.h"
#include "platform/files/sqlite_statement.h"
#include "platform/files/test_process.h"
#include "platform/files/test_sql.h"

namespace files {
namespace {

using test::Table;
using WriteGroupTest = test::KeyedFileTest;
using WriteGroupFaultsTest = test::FiveRecordFileTest;

// Two instances in one thread (a table and its alias): each reads what the other wrote.
TEST_F(WriteGroupTest, InstancesOfOneFileSeeEachOthersWrites) {
  Table table, alias;
  CreateWith(table, {{1, "uno"}, {2, "dos"}});
  ASSERT_EQ(alias.file.Open(path_), 0);
  for (uint8_t round = 1; round <= 3; ++round) {
    alias.Clear();
    alias.SetCode(2);
    ASSERT_EQ(alias.file.Get(test::kCode), 0);
    EXPECT_EQ(alias.Amount(), round - 1);
    table.Clear();
    table.SetCode(2);
    ASSERT_EQ(table.file.Get(test::kCode), 0);
    table.Amount() = round;
    ASSERT_EQ(table.file.Put(), 0);
  }
  table.Fill(3, "tres");
  ASSERT_EQ(table.file.Add(), 0);
  EXPECT_EQ(alias.file.Records(), 3);
}

// Under a power cut a commit is durable only once the journal's deletion is: the folder
// must be synced after it, on every commit, the one of Close included.
TEST_F(WriteGroupFaultsTest, EveryCommitSyncsTheFolderAfterDeletingItsJournal) {
  test::FaultVfs vfs;
  Table t;
  ASSERT_EQ(t.file.Open(path_), 0) << t.file.Detail();
  t.file.SetStart(test::kCode);
  ASSERT_EQ(t.file.Next(), 0);
  t.Amount() = 7;
  ASSERT_EQ(t.file.Put(), 0);
  ASSERT_EQ(t.file.Commit(), 0);
  ASSERT_EQ(t.file.Next(), 0);
  t.Amount() = 8;
  ASSERT_EQ(t.file.Put(), 0);
  ASSERT_EQ(t.file.Close(), 0);
  EXPECT_EQ(vfs.journal_deletes(), 2);
  EXPECT_EQ(vfs.synced_journal_deletes(), 2);
  EXPECT_EQ(Amounts(), (std::vector<int>{7, 8, 0, 0, 0}));
}

// When SQLite rolls a group back itself (its journal cannot be written), the walk's
// statement does not keep reading: another station may write the file at once.
TEST_F(WriteGroupFaultsTest, AGroupThatSqliteRollsBackLeavesTheFileFreeForOthers) {
  for (const test::FaultVfs::Fault fault :
       {test::FaultVfs::Fault::kWriteError, test::FaultVfs::Fault::kFullDisk}) {
    SCOPED_TRACE(fault == test::FaultVfs::Fault::kFullDisk ? "full disk" : "write error");
    test::FaultVfs vfs;
    Table t;
    ASSERT_EQ(t.file.Open(path_), 0);
    t.file.SetStart(test::kCode);
    ASSERT_EQ(t.file.Next(), 0);
    ++t.Amount();
    ASSERT_EQ(t.file.Put(), 0) << t.file.Detail();
    ASSERT_FALSE(t.file.Eof());
    ASSERT_EQ(t.file.Next(), 0);
    vfs.Fail(path_ + "-journal", fault);
    std::memset(t.record + 15, 'z', 8);  // the city, a key: the UPDATE writes index pages
    EXPECT_EQ(t.file.Put(), kFileSystemError);
    EXPECT_NE(t.file.Detail().find("Se perdió 1 escritura"), std::string::npos) << t.file.Detail();
    EXPECT_EQ(t.file.Detail().find("not an error"), std::string::npos) << t.file.Detail();
    vfs.Clear();
    EXPECT_EQ(test::SqlFile(path_).Exec("BEGIN EXCLUSIVE; ROLLBACK;"), "");
    t.file.Close();
  }
}

// A station in a write keeps other writers out, and with an exclusive lock readers too, so
// that the open itself cannot read the file: either way it is named as held, never as WAL.
TEST_F(WriteGroupFaultsTest, AStationHoldingTheFileIsFoundInOneAttempt) {
  using Hold = test::HoldingStation::Hold;
  for (const Hold hold : {Hold::kWrite, Hold::kExclusive}) {
    const bool readers_kept_out = hold == Hold::kExclusive;
    SCOPED_TRACE(readers_kept_out ? "exclusive" : "write");
    test::HoldingStation station(FILES_TEST_HELPER, path_, hold);
    ASSERT_TRUE(station.Holds());
    Table t;
    EXPECT_EQ(t.file.Open(path_), readers_kept_out ? kFileLocked : kNoError) << t.file.Detail();
    if (!readers_kept_out) {
      EXPECT_EQ(t.file.CheckNotHeldByAnotherStation(), kFileLocked);
    }
    EXPECT_EQ(
        t.file.Detail(),
        "El archivo " + path_ + " está tomado por otra estación, que lo mantiene en una escritura");
    station.Kill();
    if (readers_kept_out) {
      ASSERT_EQ(t.file.Open(path_), 0) << t.file.Detail();
    }
    EXPECT_EQ(t.file.CheckNotHeldByAnotherStation(), 0) << t.file.Detail();
    EXPECT_EQ(t.file.Close(), 0);
  }
}

// A write that fails inside a cascade's transaction makes SQLite roll the whole transaction
// back. A read after it opens a group of its own, which is not the transaction: its commit
// reports the writes lost, and a write before then is refused rather than committed alone.
TEST_F(WriteGroupFaultsTest, ATransactionThatSqliteRollsBackIsReportedLost) {
  const std::string lost = "Se perdieron las escrituras de la transacción en " + path_;
  test::FaultVfs vfs;
  Table t;
  ASSERT_EQ(t.file.Open(path_), 0);
  ASSERT_EQ(t.file.BeginTransaction(), 0) << t.file.Detail();
  t.file.SetStart(test::kCode);
  ASSERT_EQ(t.file.Next(), 0);
  ++t.Amount();
  ASSERT_EQ(t.file.Put(), 0) << t.file.Detail();
  ASSERT_EQ(t.file.Next(), 0);
  vfs.Fail(path_ + "-journal", test::FaultVfs::Fault::kWriteError);
  std::memset(t.record + 15, 'z', 8);  // the city, a key: the UPDATE writes index pages
  EXPECT_EQ(t.file.Put(), kFileSystemError);
  vfs.Clear();
  t.Clear();
  t.SetCode(3);
  ASSERT_EQ(t.file.Get(test::kCode), 0) << t.file.Detail();
  ++t.Amount();
  EXPECT_EQ(t.file.Put(), kFileSystemError);
  EXPECT_EQ(t.file.Detail(), lost);
  EXPECT_EQ(t.file.CommitTransaction(), kFileSystemError);
  EXPECT_EQ(t.file.Detail(), lost);
  EXPECT_EQ(t.file.Put(), 0) << t.file.Detail();  // the transaction is over
  EXPECT_EQ(t.file.Close(), 0);
  EXPECT_EQ(Amounts(), (std::vector<int>{0, 0, 1, 0, 0}));
}

// A read that fails as a write group starts (for the largest id) names SQLite's cause, as
// it stood before the group's rollback replaced it.
TEST_F(WriteGroupFaultsTest, AFailedStartOfAWriteGroupNamesItsCause) {
  bool start_failed = false;
  for (int nth = 1; nth <= 4; ++nth) {
    SCOPED_TRACE(nth);
    test::FaultVfs vfs;
    Table t;
    ASSERT_EQ(t.file.Open(path_), 0);
    vfs.FailNth(path_, test::FaultVfs::Fault::kReadError, nth);
    t.Fill(6, "r6");
    if (t.file.Add() == kNoError) continue;
    start_failed = true;
    EXPECT_EQ(t.file.Detail(), "Error de sistema de archivos en " + path_ + " (disk I/O error)");
    vfs.Clear();
    EXPECT_EQ(t.file.Close(), 0);
  }
  EXPECT_TRUE(start_failed);
}

// ---- The moves of the group, driven one by one on a connection of its own ----

// What the group's hooks heard, in order; on request it makes the next ROLLBACK fail, as
// SQLite refuses one that is interrupted while another statement of the connection runs.
class RecordedHooks : public GroupHooks {
 public:
  void GroupStarted() override { heard += "started "; }
  SqliteCode GroupCommitting() override {
    heard += "committing ";
    return refuse_commit ? SqliteCode::kError : SqliteCode::kOk;
  }
  void GroupCommitted() override { heard += "committed "; }
  void GroupRollingBack() override {
    heard += "rolling-back ";
    if (interrupt_rollback != nullptr) sqlite3_interrupt(interrupt_rollback);
  }
  void RollBackFailed() override { heard += "rollback-failed "; }

  std::string heard;
  bool refuse_commit = false;
  sqlite3* interrupt_rollback = nullptr;
};

class IdleOwner : public CommitGroupOwner {
 public:
  bool EndGroupIfIdle(bool) override { return false; }
};

enum class Move {
  kBeginRead,
  kBeginWrite,
  kBeginExclusive,
  kHoldForCascade,
  kDropCascade,
  kCommit,
  kRollBack,
  kAbandon,
  kLost,
  kRelease,
  kCountWrite,
};

// What happens to the file just before the move.
enum class Before {
  kNothing,
  kReaderWaits,    // another connection reads the file: a COMMIT must wait for it
  kCommitRefused,  // a hook keeps the group from committing
  kSyncFails,      // the file cannot be synced: the COMMIT fails and SQLite rolls back
  kWriteFails,     // a write meets an unwritable journal: SQLite rolls the group back
  kRollBackFails,  // the ROLLBACK is interrupted: SQLite keeps the transaction open
};

struct MoveCase {
  const char* name;
  GroupState from;
  Before before;
  Move move;
  GroupState to;
  bool ok;            // the move's code is kOk
  const char* heard;  // what the hooks heard of the move
  int rows_after;     // rows in the file once all is let go (a group that writes adds one)
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class WriteGroupMoves : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    ASSERT_EQ(
        Exec(db_,
             "CREATE TABLE IF NOT EXISTS t(x INTEGER); DELETE FROM t; INSERT INTO t VALUES (1);"
             "CREATE TABLE IF NOT EXISTS u(x INTEGER); DELETE FROM u; INSERT INTO u VALUES (1);"),
        SqliteCode::kOk);
    ASSERT_EQ(group_.Prepare(db_, {&hooks_}), SqliteCode::kOk);
  }
  void TearDown() override { Finish(); }

  // Everything let go, as at the file's close: a transaction still open goes back.
  void Finish() {
    reading_.Reset();
    sqlite3_close_v2(reader_);
    reader_ = nullptr;
    running_.reset();
    group_.Release();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    vfs_.Clear();
  }

  // Drives a fresh group into `state` by the moves that lead there; a group that writes
  // has added one row.
  void Reach(GroupState state) {
    switch (state) {
      case GroupState::kNone: break;
      case GroupState::kReading: ASSERT_EQ(group_.BeginRead(), SqliteCode::kOk); break;
      case GroupState::kWriting:
        ASSERT_EQ(group_.BeginWrite(), SqliteCode::kOk);
        AddRow();
        break;
      case GroupState::kCascade:
        ASSERT_EQ(group_.BeginExclusive(), SqliteCode::kOk);
        AddRow();
        group_.HoldForCascade();
        break;
      case GroupState::kCascadeLost:
        Reach(GroupState::kCascade);
        group_.RollBack();
        break;
      case GroupState::kCascadeLostReading:
        Reach(GroupState::kCascadeLost);
        ASSERT_EQ(group_.BeginRead(), SqliteCode::kOk);
        break;
      case GroupState::kRollBackFailed:
        Reach(GroupState::kWriting);
        Prepare(Before::kRollBackFails);
        group_.RollBack();
        break;
    }
    ASSERT_EQ(group_.state(), state);
    hooks_.heard.clear();
    hooks_.interrupt_rollback = nullptr;
  }

  void AddRow() {
    ASSERT_EQ(Exec(db_, "INSERT INTO t VALUES (2)"), SqliteCode::kOk);
    group_.CountWrite();
  }

  void Prepare(Before before) {
    switch (before) {
      case Before::kNothing: break;
      case Before::kReaderWaits:
        ASSERT_EQ(sqlite3_open(path_.c_str(), &reader_), SQLITE_OK);
        ASSERT_EQ(reading_.Prepare(reader_, "SELECT x FROM t"), SqliteCode::kOk);
        ASSERT_EQ(reading_.Step(), SqliteCode::kRow);
        break;
      case Before::kCommitRefused: hooks_.refuse_commit = true; break;
      case Before::kSyncFails: vfs_.Fail(path_, test::FaultVfs::Fault::kSyncError); break;
      case Before::kWriteFails:
        vfs_.Fail(path_ + "-journal", test::FaultVfs::Fault::kWriteError);
        // Table u's page is not in the journal yet: the write must add it there.
        ASSERT_NE(Exec(db_, "INSERT INTO u VALUES (3)"), SqliteCode::kOk);
        ASSERT_NE(sqlite3_get_autocommit(db_), 0);
        break;
      case Before::kRollBackFails:
        // An interrupt outlives the ROLLBACK's start only while another statement runs.
        running_ = std::make_unique<Statement>();
        ASSERT_EQ(running_->Prepare(db_, "SELECT x FROM t"), SqliteCode::kOk);
        ASSERT_EQ(running_->Step(), SqliteCode::kRow);
        hooks_.interrupt_rollback = db_;
        break;
    }
  }

  SqliteCode Make(Move move) {
    switch (move) {
      case Move::kBeginRead: return group_.BeginRead();
      case Move::kBeginWrite: return group_.BeginWrite();
      case Move::kBeginExclusive: return group_.BeginExclusive();
      case Move::kHoldForCascade: group_.HoldForCascade(); break;
      case Move::kDropCascade: group_.DropCascade(); break;
      case Move::kCommit: return group_.Commit();
      case Move::kRollBack: return group_.RollBack();
      case Move::kAbandon: group_.Abandon(); break;
      case Move::kLost: group_.Lost(); break;
      case Move::kRelease: group_.Release(); break;
      case Move::kCountWrite: group_.CountWrite(); break;
    }
    return SqliteCode::kOk;
  }

  // Rows in the file, read by a connection of its own.
  int64_t Rows() { return test::SqlFile(path_).Number("SELECT count(*) FROM t"); }

  const runtime::test::TestFolder folder_;
  const std::string path_ = folder_.In("GRUPO.VQF");
  test::FaultVfs vfs_;
  IdleOwner owner_;
  RecordedHooks hooks_;
  WriteGroup group_{&owner_};
  sqlite3* db_ = nullptr;
  sqlite3* reader_ = nullptr;
  Statement reading_;
  std::unique_ptr<Statement> running_;
};

using enum GroupState;
using enum Before;
using enum Move;

// Every move from every state that allows it, on the way the file is met in use.
class WriteGroupMovesTest : public WriteGroupMoves,
                            public ::testing::WithParamInterface<MoveCase> {};
using WriteGroupMovesDeathTest = WriteGroupMoves;

const MoveCase kMoves[] = {
    {"ReadBegins", kNone, kNothing, kBeginRead, kReading, true, "started ", 1},
    {"ReadBeginsAfterTheCascadeWasLost", kCascadeLost, kNothing, kBeginRead, kCascadeLostReading,
     true, "started ", 1},
    {"NoReadBeginsAfterAFailedRollBack", kRollBackFailed, kNothing, kBeginRead, kRollBackFailed,
     false, "", 1},
    {"WriteBegins", kNone, kNothing, kBeginWrite, kWriting, true, "started ", 1},
    {"NoWriteBeginsAfterAFailedRollBack", kRollBackFailed, kNothing, kBeginWrite, kRollBackFailed,
     false, "", 1},
    {"ExclusiveWriteBegins", kNone, kNothing, kBeginExclusive, kWriting, true, "started ", 1},
    {"ExclusiveWriteWaitsForAReader", kNone, kReaderWaits, kBeginExclusive, kNone, false, "", 1},
    {"CascadeHoldsTheExclusiveWrite", kWriting, kNothing, kHoldForCascade, kCascade, true, "", 1},
    {"OwnerDropsTheCascade", kCascade, kNothing, kDropCascade, kWriting, true, "", 1},
    {"OwnerDropsTheLostCascade", kCascadeLost, kNothing, kDropCascade, kNone, true, "", 1},
    {"OwnerDropsTheLostCascadeWhileReading", kCascadeLostReading, kNothing, kDropCascade, kReading,
     true, "", 1},
    {"ReadCommits", kReading, kNothing, kCommit, kNone, true, "committing committed ", 1},
    {"WriteCommits", kWriting, kNothing, kCommit, kNone, true, "committing committed ", 2},
    {"CommitWaitsForAReader", kWriting, kReaderWaits, kCommit, kWriting, false, "committing ", 1},
    {"CommitRefusedByAHookGoesBack", kWriting, kCommitRefused, kCommit, kNone, false,
     "committing rolling-back ", 1},
    {"CommitThatCannotSyncGoesBack", kWriting, kSyncFails, kCommit, kNone, false,
     "committing rolling-back ", 1},
    {"CommitOfTheCascadeLosesIt", kCascade, kNothing, kCommit, kCascadeLost, true,
     "committing committed ", 2},
    {"CommitOfAReadAfterTheLostCascade", kCascadeLostReading, kNothing, kCommit, kCascadeLost, true,
     "committing committed ", 1},
    {"ReadRollsBack", kReading, kNothing, kRollBack, kNone, true, "rolling-back ", 1},
    {"WriteRollsBack", kWriting, kNothing, kRollBack, kNone, true, "rolling-back ", 1},
    {"RollBackThatFails", kWriting, kRollBackFails, kRollBack, kRollBackFailed, false,
     "rolling-back rollback-failed ", 1},
    {"RollBackOfAWriteThatSqliteRolledBack", kWriting, kWriteFails, kRollBack, kNone, false,
     "rolling-back ", 1},
    {"RollBackOfACascadeThatSqliteRolledBack", kCascade, kWriteFails, kRollBack, kCascadeLost,
     false, "rolling-back ", 1},
    {"RollBackOfTheCascadeLosesIt", kCascade, kNothing, kRollBack, kCascadeLost, true,
     "rolling-back ", 1},
    {"RollBackOfAReadAfterTheLostCascade", kCascadeLostReading, kNothing, kRollBack, kCascadeLost,
     true, "rolling-back ", 1},
    {"WriteAbandoned", kWriting, kNothing, kAbandon, kNone, true, "rolling-back ", 1},
    {"WriteAbandonedThatSqliteRolledBack", kWriting, kWriteFails, kAbandon, kNone, true,
     "rolling-back ", 1},
    {"WriteAbandonedWhoseRollBackFails", kWriting, kRollBackFails, kAbandon, kRollBackFailed, true,
     "rolling-back rollback-failed ", 1},
    {"CascadeAbandoned", kCascade, kNothing, kAbandon, kCascadeLost, true, "rolling-back ", 1},
    {"NothingToAbandon", kNone, kNothing, kAbandon, kNone, true, "", 1},
    {"WriteLost", kWriting, kWriteFails, kLost, kNone, true, "rolling-back ", 1},
    {"CascadeLost", kCascade, kWriteFails, kLost, kCascadeLost, true, "rolling-back ", 1},
    {"NothingToLoseAfterTheCascade", kCascadeLost, kNothing, kLost, kCascadeLost, true, "", 1},
    {"NothingToLoseAfterAFailedRollBack", kRollBackFailed, kNothing, kLost, kRollBackFailed, true,
     "", 1},
    {"ReleaseWhileReading", kReading, kNothing, kRelease, kNone, true, "", 1},
    {"ReleaseWhileWriting", kWriting, kNothing, kRelease, kNone, true, "", 1},
    {"ReleaseOfTheCascade", kCascade, kNothing, kRelease, kNone, true, "", 1},
    {"ReleaseAfterTheLostCascade", kCascadeLostReading, kNothing, kRelease, kNone, true, "", 1},
    {"ReleaseAfterAFailedRollBack", kRollBackFailed, kNothing, kRelease, kNone, true, "", 1},
};

// The move lands in its state, the hooks hear what it did, and the file holds the group's
// row only when a COMMIT made it durable (closing the connection rolls back the rest).
TEST_P(WriteGroupMovesTest, MoveLandsInItsState) {
  const MoveCase& c = GetParam();
  Reach(c.from);
  Prepare(c.before);
  EXPECT_EQ(Make(c.move) == SqliteCode::kOk, c.ok);
  EXPECT_EQ(group_.state(), c.to) << StateName(group_.state());
  EXPECT_EQ(hooks_.heard, c.heard);
  Finish();
  EXPECT_EQ(Rows(), c.rows_after);
}

INSTANTIATE_TEST_SUITE_P(Moves, WriteGroupMovesTest, ::testing::ValuesIn(kMoves),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedMove {
  GroupState from;
  Move move;
  const char* report;
};

const RefusedMove kRefusedMoves[] = {
    {kReading, kBeginWrite, "BeginWrite in kReading"},
    {kWriting, kBeginRead, "BeginRead in kWriting"},
    {kCascade, kBeginExclusive, "BeginExclusive in kCascade"},
    {kNone, kCommit, "Commit in kNone"},
    {kCascadeLost, kRollBack, "RollBack in kCascadeLost"},
    {kRollBackFailed, kCommit, "Commit in kRollBackFailed"},
    {kReading, kHoldForCascade, "HoldForCascade in kReading"},
    {kWriting, kDropCascade, "DropCascade in kWriting"},
    {kReading, kCountWrite, "CountWrite in kReading"},
};

// A move that its state does not allow ends the program with a report of the move and the
// state, in the build without asserts as well.
TEST_F(WriteGroupMovesDeathTest, AMoveItsStateRefusesEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const runtime::test::TemporaryFolderInside children(folder_.path());
  for (const RefusedMove& r : kRefusedMoves) {
    SCOPED_TRACE(r.report);
    Reach(r.from);
    EXPECT_DEATH(Make(r.move), std::string("invariant broken: ") + r.report);
    Finish();
    SetUp();
  }
  ASSERT_EQ(Exec(db_, "BEGIN"), SqliteCode::kOk);
  EXPECT_DEATH(group_.BeginRead(), "invariant broken: a group begins with no transaction open");
}

struct BrokenClaim {
  GroupState from;
  const char* behind_its_back;  // run on the group's connection before the move
  Move move;
  const char* report;
};

const BrokenClaim kBrokenClaims[] = {
    {kWriting, "COMMIT", kHoldForCascade,
     "HoldForCascade landed in kCascade, which claims a transaction, but SQLite has none open"},
    {kCascadeLost, "BEGIN", kDropCascade,
     "DropCascade landed in kNone, which claims no transaction, but SQLite has one open"},
};

// A move that lands in a state whose claim about SQLite's transaction is false ends the
// program with a report of the move and the state: something ended or began a transaction
// behind the group's back.
TEST_F(WriteGroupMovesDeathTest, AMoveThatLandsInAFalseClaimEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const runtime::test::TemporaryFolderInside children(folder_.path());
  for (const BrokenClaim& b : kBrokenClaims) {
    SCOPED_TRACE(b.report);
    Reach(b.from);
    ASSERT_EQ(Exec(db_, b.behind_its_back), SqliteCode::kOk);
    EXPECT_DEATH(Make(b.move), b.report);
    Finish();
    SetUp();
  }
}

}  // namespace
}  // namespace files
