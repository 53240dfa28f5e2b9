#include "platform/files/pass_marks.h"

namespace files {
namespace {

// Marks inserted by one statement.
constexpr size_t kMarkBatch = 64;

// SQLite's local time of day, to the microsecond, as the progress tables store it.
const std::string kNow = "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')";

}  // namespace

void PassMarks::Release() {
  mark_.reset();
  pending_.clear();
  open_ = false;
  marked_.Clear();
}

SqliteCode PassMarks::Read(PassProgress* progress) {
  bool present = false;
  if (SqliteCode rc = TablesPresent(&present); rc != SqliteCode::kOk || !present) return rc;
  Statement last_run;
  bool has_replaces = false;
  SqliteCode rc = ReplacesRecorded(&has_replaces);
  if (rc != SqliteCode::kOk) return rc;
  rc = last_run.Prepare(db_, std::string("SELECT pass, ended IS NOT NULL AND left = 0,") +
                                 " CASE WHEN ended IS NULL THEN -1 ELSE left END, " +
                                 (has_replaces ? "ifnull(replaces, '')" : "''") +
                                 " FROM progress_runs ORDER BY run DESC LIMIT 1");
  if (rc == SqliteCode::kOk) rc = last_run.Step();
  if (rc == SqliteCode::kRow) {
    progress->pass = last_run.Text(0);
    progress->complete = last_run.Int(1) != 0;
    progress->left = last_run.Int(2);
    progress->replaces = last_run.Text(3);
  }
  last_run.Reset();
  if (rc != SqliteCode::kRow && rc != SqliteCode::kDone) return rc;
  rc = PassTotals::Read(db_, progress->pass, &progress->totals);
  if (rc != SqliteCode::kOk) return rc;
  return QueryInteger(db_, "SELECT count(*) FROM progress_records", &progress->marked);
}

SqliteCode PassMarks::Begin(std::string* other_pass) {
  SqliteCode rc = CreateTables();
  std::string stored_pass;
  Statement s;
  if (rc == SqliteCode::kOk)
    rc = s.Prepare(db_, "SELECT pass FROM progress_runs ORDER BY run DESC LIMIT 1");
  if (rc == SqliteCode::kOk) rc = s.Step();
  if (rc == SqliteCode::kRow) stored_pass = s.Text(0);
  if (rc == SqliteCode::kRow || rc == SqliteCode::kDone) rc = SqliteCode::kOk;
  s.Reset();
  marked_.Clear();
  if (rc != SqliteCode::kOk) return rc;
  if (stored_pass == pass_) {
    rc = ReadMarksOfPass(&marked_);
  } else if (stored_pass.empty() || stored_pass == replaces_) {
    rc = Exec(
        db_,
        "DELETE FROM progress_records; DELETE FROM progress_totals; DELETE FROM progress_runs;");
  } else {
    // Dropping these marks would let this pass convert those records a second time.
    *other_pass = stored_pass;
    return SqliteCode::kOk;
  }
  if (rc == SqliteCode::kOk) {
    rc = s.Prepare(
        db_, "INSERT INTO progress_runs (pass, started, replaces) VALUES (?1, " + kNow + ", ?2)");
  }
  if (rc == SqliteCode::kOk) {
    s.BindText(1, pass_);
    s.BindText(2, replaces_);
    rc = s.Step() == SqliteCode::kDone ? SqliteCode::kOk : SqliteCode{sqlite3_errcode(db_)};
    s.Reset();
  }
  run_ = sqlite3_last_insert_rowid(db_);
  mark_ = std::make_unique<MarkStatements>();
  // OR IGNORE keeps SQLite from journalling each statement apart, which it would do to undo
  // one statement alone on a NOT NULL conflict: no bound value is ever NULL, and a mark that
  // cannot be written loses its whole group anyway (keyed_file.cpp, Put). The journal cost
  // a copy of the marks' last 64 KB page for every batch of marks.
  std::string insert = "INSERT OR IGNORE INTO progress_records (run, id) VALUES (?1, ?2)";
  if (rc == SqliteCode::kOk) rc = mark_->one.Prepare(db_, insert);
  for (size_t i = 1; i < kMarkBatch; ++i) insert += ", (?1, ?" + std::to_string(i + 2) + ")";
  if (rc == SqliteCode::kOk) rc = mark_->batch.Prepare(db_, insert);
  if (rc == SqliteCode::kOk) rc = mark_->newest.Prepare(db_, "SELECT max(run) FROM progress_runs");
  return rc;
}

SqliteCode PassMarks::StillNewest(bool* newest) {
  Statement& s = mark_->newest;
  const SqliteCode rc = s.Step();
  if (rc == SqliteCode::kRow) *newest = s.Int(0) == run_;
  s.Reset();
  return rc == SqliteCode::kRow ? SqliteCode::kOk : rc;
}

// Files whose progress tables were made before runs recorded the pass they replace get
// the column; their runs read as replacing none. Files made before runs kept sums get
// their table.
SqliteCode PassMarks::CreateTables() {
  SqliteCode rc = Exec(
      db_,
      "CREATE TABLE IF NOT EXISTS progress_runs (run INTEGER PRIMARY KEY, pass TEXT NOT NULL,"
      " started TEXT NOT NULL, ended TEXT, left INTEGER, replaces TEXT);"
      "CREATE TABLE IF NOT EXISTS progress_records (run INTEGER NOT NULL, id INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS progress_totals (run INTEGER NOT NULL, name TEXT NOT NULL,"
      " value TEXT NOT NULL, PRIMARY KEY (run, name));");
  bool has_replaces = false;
  if (rc == SqliteCode::kOk) rc = ReplacesRecorded(&has_replaces);
  if (rc == SqliteCode::kOk && !has_replaces)
    rc = Exec(db_, "ALTER TABLE progress_runs ADD COLUMN replaces TEXT");
  return rc;
}

SqliteCode PassMarks::ReplacesRecorded(bool* present) {
  int64_t columns = 0;
  const SqliteCode rc = QueryInteger(
      db_, "SELECT count(*) FROM pragma_table_info('progress_runs') WHERE name = 'replaces'",
      &columns);
  *present = columns != 0;
  return rc;
}

SqliteCode PassMarks::RecordEnd(int64_t left) {
  Statement s;
  SqliteCode rc =
      s.Prepare(db_, "UPDATE progress_runs SET ended = " + kNow + ", left = ?1 WHERE run = ?2");
  if (rc == SqliteCode::kOk) {
    s.Bind(1, left);
    s.Bind(2, run_);
    rc = s.Step();
    s.Reset();
  }
  return rc == SqliteCode::kDone ? SqliteCode::kOk : rc;
}

void PassMarks::Close() {
  open_ = false;
  marked_.Clear();
}

// Marks are inserted kMarkBatch at a time, and the rest before the group commits: a
// statement for each costs as much as the record's own write.
SqliteCode PassMarks::Mark(int64_t id) {
  // Another station may move a converted record ahead of the walk between two groups:
  // met again, it is marked already. (Were its group lost, it would count as left over.)
  marked_.Add(id);
  pending_.push_back(id);
  return pending_.size() < kMarkBatch ? SqliteCode::kOk : WritePending();
}

SqliteCode PassMarks::WritePending() {
  size_t written = 0;
  SqliteCode rc = SqliteCode::kDone;
  while (rc == SqliteCode::kDone && written < pending_.size()) {
    const bool whole = pending_.size() - written >= kMarkBatch;
    Statement& s = whole ? mark_->batch : mark_->one;
    s.Bind(1, run_);
    const size_t count = whole ? kMarkBatch : 1;
    for (size_t i = 0; i < count; ++i) s.Bind(static_cast<int>(i) + 2, pending_[written + i]);
    rc = s.Step();
    s.Reset();
    if (rc == SqliteCode::kDone) written += count;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(written));
  return rc == SqliteCode::kDone ? SqliteCode::kOk : rc;
}

// The marks are set against the ids here, where SQLite would build a table of them. An
// index of the key walked is a tenth of the rows' size, or less.
SqliteCode PassMarks::CountUnmarked(int key, int64_t* left) {
  bool present = false;
  if (SqliteCode rc = TablesPresent(&present); rc != SqliteCode::kOk) return rc;
  IdSet marked;
  SqliteCode rc = present ? ReadMarksOfPass(&marked) : SqliteCode::kOk;
  Statement s;
  const std::string source =
      key < 0 ? "NOT INDEXED" : "INDEXED BY records_key" + std::to_string(key + 1);
  if (rc == SqliteCode::kOk) rc = s.Prepare(db_, "SELECT id FROM records " + source);
  int64_t count = 0;
  if (rc == SqliteCode::kOk) {
    while ((rc = s.Step()) == SqliteCode::kRow) count += marked.Contains(s.Int(0)) ? 0 : 1;
    s.Reset();
  }
  if (rc != SqliteCode::kDone) return rc;
  *left = count;
  return SqliteCode::kOk;
}

SqliteCode PassMarks::TablesPresent(bool* present) {
  int64_t tables = 0;
  const SqliteCode rc = QueryInteger(
      db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'progress_runs'",
      &tables);
  if (rc != SqliteCode::kOk) return rc;
  *present = tables != 0;
  return SqliteCode::kOk;
}

// The ids that the marks of the pass set name.
SqliteCode PassMarks::ReadMarksOfPass(IdSet* marked) {
  Statement s;
  SqliteCode rc = s.Prepare(
      db_,
      "SELECT id FROM progress_records WHERE run IN (SELECT run FROM progress_runs WHERE pass = ?1)");
  if (rc != SqliteCode::kOk) return rc;
  s.BindText(1, pass_);
  while ((rc = s.Step()) == SqliteCode::kRow) marked->Add(s.Int(0));
  s.Reset();
  return rc == SqliteCode::kDone ? SqliteCode::kOk : rc;
}

}  // namespace files
