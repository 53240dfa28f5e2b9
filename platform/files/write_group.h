// The write group of a keyed file: the one SQLite transaction that an open instance keeps
// over many calls, so that each call spares the locking and the check of the file that
// SQLite does at every transaction's start, committed once it is kCommitInterval old
// (commit_groups.h). A group that only reads holds the file's shared lock; one that writes
// holds its reserved lock, and nobody else writes until it ends. A cascade's transaction
// (KeyedFile::BeginTransaction) is a write group that only its owner ends.
//
//    kNone ── BeginRead() ──► kReading
//    kNone ── BeginWrite(), BeginExclusive() ──► kWriting
//    kReading, kWriting ── Commit(), RollBack(), Abandon(), Lost() ──► kNone
//    kWriting ── HoldForCascade() (after BeginExclusive) ──► kCascade
//    kCascade ── DropCascade() (its owner, to commit or roll it back) ──► kWriting
//    kCascade ── Commit(), RollBack(), Abandon(), Lost() ──► kCascadeLost
//    kCascadeLost ── BeginRead() ──► kCascadeLostReading
//    kCascadeLostReading ── Commit(), RollBack(), Abandon(), Lost() ──► kCascadeLost
//    kCascadeLost ── DropCascade() ──► kNone
//    kCascadeLostReading ── DropCascade() ──► kReading
//    a Commit() that another station's reader keeps waiting: the state stays
//    a ROLLBACK that fails (in Commit(), RollBack(), Abandon()) ──► kRollBackFailed
//    every state ── Release() ──► kNone
//
// What holds in each state:
//   kNone                no SQLite transaction is open; the committer does not know the group.
//   kReading             a read transaction is open (until SQLite rolls it back by itself,
//                        which Lost() then records); the committer knows the group.
//   kWriting             as kReading, with the reserved lock (exclusive after BeginExclusive);
//                        writes are counted.
//   kCascade             as kWriting, the exclusive lock held; neither the committer nor a
//                        peer ends it, only its owner (DropCascade, then Commit or RollBack).
//   kCascadeLost         the cascade's transaction ended without its owner (SQLite rolled it
//                        back, a failure gave it up, a Commit or a Close ended it): no
//                        transaction is open, and writes are refused until the owner drops it,
//                        since they would commit part of the cascade alone.
//   kCascadeLostReading  a read group begun in kCascadeLost; it ends back in kCascadeLost.
//   kRollBackFailed      even the ROLLBACK failed: SQLite keeps the transaction open, and the
//                        connection cannot be trusted with further writes. No group begins
//                        (Begin* returns kError); closing the connection (Release) lets
//                        SQLite's journal restore the file.
//
// Every move checks its state (invariant.h) in every build: a move its state does not allow
// ends the program. Once made, each move but Release() checks that the state it lands in
// tells the truth about SQLite's transaction (open in every state but kNone and
// kCascadeLost), as SQLite's pager checks its own states: a group that took a transaction
// for open when SQLite had none would commit nothing and call it success.
// Abandon() and Lost() with no group open do nothing.
//
// A read group that is to write is committed first (the instance calls Commit(), then
// BeginWrite()). A commit that cannot complete for another cause (a full disk, an I/O error)
// gives the group up whole: its writes go back. Abandon() rolls a group back after a write
// that cannot stand; Lost() records that SQLite rolled it back by itself, after a failed
// statement.
//
// What else lives in the group hears of its moves through GroupHooks: the statements still
// stepping end before it commits or rolls back, and the marks of a pass (pass_marks.h) are
// written into it before its COMMIT, so that they commit, or go back, with their records.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "platform/files/commit_groups.h"
#include "platform/files/sqlite_code.h"
#include "platform/files/sqlite_statement.h"

namespace files {

class GroupHooks {
 public:
  // A new group has begun; nothing of an earlier group is left in it.
  virtual void GroupStarted() {}
  // Before the COMMIT, inside the group: what must commit with it is written now. An error
  // keeps the group from committing, as a failed COMMIT does.
  virtual SqliteCode GroupCommitting() { return SqliteCode::kOk; }
  // The group's COMMIT succeeded: what was written for it is on disk.
  virtual void GroupCommitted() {}
  // The group's writes are undone: before its ROLLBACK runs, or after SQLite rolled it
  // back by itself. Heard once per group, however its end came about.
  virtual void GroupRollingBack() {}
  // Even the ROLLBACK failed: SQLite keeps the transaction open, and the connection cannot
  // be trusted with further writes; closing it lets SQLite's journal restore the file.
  virtual void RollBackFailed() {}

 protected:
  ~GroupHooks() = default;
};

enum class GroupState {
  kNone,
  kReading,
  kWriting,
  kCascade,
  kCascadeLost,
  kCascadeLostReading,
  kRollBackFailed,
};

// The state's name, for the report of a broken invariant and for the tests.
const char* StateName(GroupState state);

class WriteGroup {
 public:
  // `owner` is what the background committer and the peers of the file know the group by.
  explicit WriteGroup(CommitGroupOwner* owner) : owner_(owner) {}
  WriteGroup(const WriteGroup&) = delete;
  WriteGroup& operator=(const WriteGroup&) = delete;

  // At open: the connection and the hooks, called in the order given.
  SqliteCode Prepare(sqlite3* db, std::vector<GroupHooks*> hooks);
  // At close, before the connection goes (closing it rolls back a group still open, so that
  // SQLite may still hold the transaction that kNone denies until then).
  void Release();

  GroupState state() const { return state_; }
  // A transaction of this group is open: a group to commit or roll back.
  bool open() const;
  bool writes() const { return state_ == GroupState::kWriting || state_ == GroupState::kCascade; }
  // A cascade's transaction is held or lost, and its owner has not dropped it.
  bool in_cascade() const;
  // After a failed statement: a group is open, but SQLite holds no transaction, for it has
  // rolled the group back by itself. Lost() records it.
  bool RolledBackBySqlite() const { return open() && !TransactionOpen(); }
  // Old enough to be committed.
  bool Due() const { return Clock::now() - start_ >= kCommitInterval; }
  // Counts the groups begun: a group other than the one a read was made in may have let
  // another station write.
  uint64_t serial() const { return serial_; }
  int64_t write_count() const { return write_count_; }  // records written in the group
  void CountWrite();
  // SQLite's account of the last commit that failed.
  const std::string& failure() const { return failure_; }

  // kNone to kReading, kCascadeLost to kCascadeLostReading.
  SqliteCode BeginRead();
  // kNone to kWriting: BEGIN IMMEDIATE.
  SqliteCode BeginWrite();
  // kNone to kWriting: BEGIN EXCLUSIVE, for a cascade's transaction: other stations'
  // readers wait while it runs, and in exchange its commit never waits for one of them.
  SqliteCode BeginExclusive();
  // kWriting to kCascade, once the exclusive group is ready to serve the cascade.
  void HoldForCascade();
  // The owner ends the cascade: kCascade to kWriting (to commit or roll back as a plain
  // group), kCascadeLost to kNone, kCascadeLostReading to kReading.
  void DropCascade();

  // Commits the open group. When the commit fails and SQLite has rolled the group back,
  // the group is over; when it is merely busy, it stays open.
  SqliteCode Commit() { return End(true, true); }
  // Commit on the background committer's thread, which forgets the owner itself (and holds
  // the lock that unregistering takes).
  SqliteCode CommitForCommitter() { return End(true, false); }
  SqliteCode RollBack() { return End(false, true); }
  // After a write that cannot stand: rolls back what SQLite did not, and the group is over.
  void Abandon();
  // SQLite rolled the open group back by itself: the group is over.
  void Lost();

 private:
  using Clock = std::chrono::steady_clock;

  SqliteCode Begin(Statement* begin, const char* sql);
  void Start(GroupState state);
  SqliteCode End(bool commit, bool unregister);
  // Every group that goes back tells its hooks once, before its ROLLBACK runs.
  void HearRollingBack();
  // Rolls the open transaction back, once the hooks have heard it go; false, and
  // RollBackFailed heard, when even that leaves it open.
  bool RunRollBack();
  // The group is over: kRollBackFailed when `rolled_back` is false, else what follows it.
  void Close(bool unregister, bool rolled_back = true);
  // The state a group of this state ends in.
  GroupState After() const;
  // After `move`: SQLite's transaction is as the state claims, else the program ends.
  void Landed(const char* move, std::source_location where = std::source_location::current()) const;
  bool TransactionOpen() const { return sqlite3_get_autocommit(db_) == 0; }

  CommitGroupOwner* const owner_;
  sqlite3* db_ = nullptr;
  std::vector<GroupHooks*> hooks_;
  struct Statements {
    Statement begin_read, begin, commit, rollback;
  };
  std::unique_ptr<Statements> st_;  // from Prepare to Release

  GroupState state_ = GroupState::kNone;
  int64_t write_count_ = 0;
  std::string failure_;
  uint64_t serial_ = 0;
  Clock::time_point start_;
};

}  // namespace files
