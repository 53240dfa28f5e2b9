/*
 * Carries one SQLite transaction of a connection through the group's states. Begin* opens it with
 * a prepared BEGIN (or BEGIN EXCLUSIVE run as text), and Start then tells the hooks and registers
 * the owner. End, Abandon and Lost end it, and Close picks the next state through After. Prepare
 * must come before any move, since the moves step the statements it makes, and Release drops those
 * statements before the connection closes. Each move checks its starting state with Invariant,
 * then checks through Landed that the state's claim agrees with sqlite3_get_autocommit.
 */
#include "platform/files/write_group.h"

#include <string>

#include "platform/files/invariant.h"

namespace files {
namespace {

// What a broken move reports: the move and the state it was asked of.
std::string Refused(const char* move, GroupState state) {
  return std::string(move) + " in " + StateName(state);
}

// Whether SQLite holds a transaction of the connection open in `state`.
bool ClaimsTransaction(GroupState state) {
  // kRollBackFailed counts as claiming a transaction, because SQLite keeps it open after a failed
  // ROLLBACK.
  return state != GroupState::kNone && state != GroupState::kCascadeLost;
}

}  // namespace

const char* StateName(GroupState state) {
  switch (state) {
    case GroupState::kNone: return "kNone";
    case GroupState::kReading: return "kReading";
    case GroupState::kWriting: return "kWriting";
    case GroupState::kCascade: return "kCascade";
    case GroupState::kCascadeLost: return "kCascadeLost";
    case GroupState::kCascadeLostReading: return "kCascadeLostReading";
    case GroupState::kRollBackFailed: return "kRollBackFailed";
  }
  return "?";
}

bool WriteGroup::open() const {
  return state_ == GroupState::kReading || state_ == GroupState::kWriting ||
         state_ == GroupState::kCascade || state_ == GroupState::kCascadeLostReading;
}

bool WriteGroup::in_cascade() const {
  return state_ == GroupState::kCascade || state_ == GroupState::kCascadeLost ||
         state_ == GroupState::kCascadeLostReading;
}

SqliteCode WriteGroup::Prepare(sqlite3* db, std::vector<GroupHooks*> hooks) {
  Invariant(state_ == GroupState::kNone, Refused("Prepare", state_));
  db_ = db;
  hooks_ = std::move(hooks);
  st_ = std::make_unique<Statements>();
  // The first statement that fails to prepare stops the chain, and its code is returned; the
  // statements after it stay unprepared.
  SqliteCode rc = st_->begin_read.Prepare(db_, "BEGIN");
  if (rc == SqliteCode::kOk) rc = st_->begin.Prepare(db_, "BEGIN IMMEDIATE");
  if (rc == SqliteCode::kOk) rc = st_->commit.Prepare(db_, "COMMIT");
  if (rc == SqliteCode::kOk) rc = st_->rollback.Prepare(db_, "ROLLBACK");
  return rc;
}

void WriteGroup::Release() {
  // The state becomes kNone even while SQLite may still hold the transaction; closing the
  // connection afterwards rolls it back.
  if (open()) UnregisterOpenGroup(owner_);
  state_ = GroupState::kNone;
  st_.reset();  // the connection closes only once its statements are finalized
  db_ = nullptr;
  hooks_.clear();
}

void WriteGroup::CountWrite() {
  Invariant(writes(), Refused("CountWrite", state_));
  ++write_count_;
}

SqliteCode WriteGroup::BeginRead() {
  // Checked before the Invariant, so a begin after a failed rollback returns kError instead of
  // ending the program.
  if (state_ == GroupState::kRollBackFailed) return SqliteCode::kError;
  Invariant(state_ == GroupState::kNone || state_ == GroupState::kCascadeLost,
            Refused("BeginRead", state_));
  const GroupState next =
      state_ == GroupState::kNone ? GroupState::kReading : GroupState::kCascadeLostReading;
  // If the begin fails, the state is left as it was, and Landed still checks that claim.
  const SqliteCode rc = Begin(&st_->begin_read, nullptr);
  if (rc == SqliteCode::kOk) Start(next);
  Landed("BeginRead");
  return rc;
}

SqliteCode WriteGroup::BeginWrite() {
  if (state_ == GroupState::kRollBackFailed) return SqliteCode::kError;
  Invariant(state_ == GroupState::kNone, Refused("BeginWrite", state_));
  const SqliteCode rc = Begin(&st_->begin, nullptr);
  if (rc == SqliteCode::kOk) Start(GroupState::kWriting);
  Landed("BeginWrite");
  return rc;
}

SqliteCode WriteGroup::BeginExclusive() {
  if (state_ == GroupState::kRollBackFailed) return SqliteCode::kError;
  Invariant(state_ == GroupState::kNone, Refused("BeginExclusive", state_));
  // No statement is prepared for this form, so Begin runs the text through Exec.
  const SqliteCode rc = Begin(nullptr, "BEGIN EXCLUSIVE");
  if (rc == SqliteCode::kOk) Start(GroupState::kWriting);
  Landed("BeginExclusive");
  return rc;
}

// Runs the prepared `begin`, or `sql` when there is none; kOk once the transaction is open.
SqliteCode WriteGroup::Begin(Statement* begin, const char* sql) {
  Invariant(!TransactionOpen(), "a group begins with no transaction open");
  if (begin == nullptr) return Exec(db_, sql);
  const SqliteCode rc = begin->Step();
  begin->Reset();
  // A BEGIN gives no row, so kDone means success; any other code, such as a busy one, is passed
  // back.
  return rc == SqliteCode::kDone ? SqliteCode::kOk : rc;
}

void WriteGroup::Start(GroupState state) {
  // serial_ counts every group begun, and start_ is what Due measures the group's age from.
  for (GroupHooks* hooks : hooks_) hooks->GroupStarted();
  state_ = state;
  write_count_ = 0;
  ++serial_;
  start_ = Clock::now();
  RegisterOpenGroup(owner_);
}

void WriteGroup::HoldForCascade() {
  Invariant(state_ == GroupState::kWriting, Refused("HoldForCascade", state_));
  state_ = GroupState::kCascade;
  Landed("HoldForCascade");
}

void WriteGroup::DropCascade() {
  Invariant(in_cascade(), Refused("DropCascade", state_));
  switch (state_) {
    case GroupState::kCascade: state_ = GroupState::kWriting; break;
    case GroupState::kCascadeLostReading: state_ = GroupState::kReading; break;
    // Only kCascadeLost reaches here, since the Invariant admits just the three cascade states.
    default: state_ = GroupState::kNone; break;
  }
  Landed("DropCascade");
}

GroupState WriteGroup::After() const {
  return state_ == GroupState::kCascade || state_ == GroupState::kCascadeLostReading
             ? GroupState::kCascadeLost
             : GroupState::kNone;
}

SqliteCode WriteGroup::End(bool commit, bool unregister) {
  Invariant(open(), Refused(commit ? "Commit" : "RollBack", state_));
  SqliteCode rc = SqliteCode::kOk;
  if (commit) {
    for (GroupHooks* hooks : hooks_) {
      // Once one hook fails, the hooks after it are not asked, and the COMMIT does not run.
      if (rc == SqliteCode::kOk) rc = hooks->GroupCommitting();
    }
    if (rc != SqliteCode::kOk) failure_ = sqlite3_errmsg(db_);
  } else {
    HearRollingBack();
  }
  if (rc == SqliteCode::kOk) {
    Statement& s = commit ? st_->commit : st_->rollback;
    rc = s.Step();
    if (rc == SqliteCode::kDone) {
      rc = SqliteCode::kOk;
    } else {
      failure_ = sqlite3_errmsg(db_);
    }
    s.Reset();
  }
  if (rc == SqliteCode::kOk && commit) {
    for (GroupHooks* hooks : hooks_) hooks->GroupCommitted();
  }
  if (rc == SqliteCode::kOk) {
    Close(unregister);
  } else if (!TransactionOpen() || Primary(rc) != SqliteCode::kBusy) {
    // A commit that cannot complete (a full disk, an I/O error) is given up whole rather
    // than kept open to grow: its writes go back, and the error says how many. A rollback's
    // hooks heard it go before its ROLLBACK ran, whether that failed or SQLite had already
    // rolled the group back by itself. A busy commit leaves the group open.
    if (commit) HearRollingBack();
    // If SQLite has already ended the transaction, no ROLLBACK runs and the group counts as rolled
    // back. Otherwise, RunRollBack's result chooses between After() and kRollBackFailed.
    Close(unregister, !TransactionOpen() || RunRollBack());
  }
  Landed(commit ? "Commit" : "RollBack");
  return rc;
}

void WriteGroup::Abandon() {
  if (!open()) return;
  HearRollingBack();
  Close(true, !TransactionOpen() || RunRollBack());
  Landed("Abandon");
}

void WriteGroup::Lost() {
  if (!open()) return;
  HearRollingBack();
  Close(true);
  Landed("Lost");
}

void WriteGroup::HearRollingBack() {
  for (GroupHooks* hooks : hooks_) hooks->GroupRollingBack();
}

bool WriteGroup::RunRollBack() {
  // The step's code is not used; only whether the transaction is still open afterwards decides
  // success.
  st_->rollback.Step();
  st_->rollback.Reset();
  if (!TransactionOpen()) return true;
  for (GroupHooks* hooks : hooks_) hooks->RollBackFailed();
  return false;
}

void WriteGroup::Landed(const char* move, std::source_location where) const {
  const bool open = TransactionOpen();
  // The states kNone and kCascadeLost must find autocommit on, and every other state must find it
  // off.
  if (open == ClaimsTransaction(state_)) return;
  InvariantBroken(std::string(move) + " landed in " + StateName(state_) +
                      (open ? ", which claims no transaction, but SQLite has one open"
                            : ", which claims a transaction, but SQLite has none open"),
                  where);
}

void WriteGroup::Close(bool unregister, bool rolled_back) {
  // For example, kCascade rolled back becomes kCascadeLost, kWriting becomes kNone, and any state
  // whose rollback failed becomes kRollBackFailed.
  state_ = rolled_back ? After() : GroupState::kRollBackFailed;
  if (unregister) UnregisterOpenGroup(owner_);
}

}  // namespace files
