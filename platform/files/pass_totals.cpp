#include "platform/files/pass_totals.h"

#include <algorithm>
#include <optional>

namespace files {
namespace {

using runtime::Decimal;
using runtime::Int128;

// Sums are stored as the text of the integer: exact beyond SQLite's 64-bit integers.
std::string SumText(Int128 value) { return Decimal::FromUnits(value, 0).ToFixedText(0); }

}  // namespace

void PassTotals::Release() {
  store_.reset();
  run_ = 0;
  added_ = false;
}

SqliteCode PassTotals::Begin(int64_t run) {
  run_ = run;
  committed_.assign(names_.size(), 0);
  group_.assign(names_.size(), 0);
  added_ = false;
  if (names_.empty()) return SqliteCode::kOk;
  store_ = std::make_unique<Statement>();
  return store_->Prepare(db_,
                         "INSERT INTO progress_totals (run, name, value) VALUES (?1, ?2, ?3)"
                         " ON CONFLICT (run, name) DO UPDATE SET value = excluded.value");
}

void PassTotals::Add(std::span<const Int128> values) {
  if (run_ == 0 || values.size() != group_.size()) return;
  for (size_t i = 0; i < values.size(); ++i) group_[i] += values[i];
  added_ = true;
}

// The whole sum of the run is written, not the group's share: the rows hold what every
// committed group of the run added, and a commit that is retried writes the same again.
SqliteCode PassTotals::GroupCommitting() {
  if (run_ == 0 || !added_) return SqliteCode::kOk;
  for (size_t i = 0; i < names_.size(); ++i) {
    store_->Bind(1, run_);
    store_->BindText(2, names_[i]);
    store_->BindText(3, SumText(committed_[i] + group_[i]));
    const SqliteCode rc = store_->Step();
    store_->Reset();
    if (rc != SqliteCode::kDone) return rc;
  }
  return SqliteCode::kOk;
}

void PassTotals::GroupCommitted() {
  if (!added_) return;
  for (size_t i = 0; i < group_.size(); ++i) committed_[i] += group_[i];
  DropGroup();
}

void PassTotals::DropGroup() {
  std::fill(group_.begin(), group_.end(), 0);
  added_ = false;
}

SqliteCode PassTotals::Read(sqlite3* db, const std::string& pass,
                            std::map<std::string, Int128>* sums) {
  int64_t tables = 0;
  SqliteCode rc = QueryInteger(
      db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'progress_totals'",
      &tables);
  if (rc != SqliteCode::kOk || tables == 0) return rc;
  Statement s;
  rc = s.Prepare(
      db,
      "SELECT name, value FROM progress_totals WHERE run IN (SELECT run FROM progress_runs WHERE pass = ?1)");
  if (rc != SqliteCode::kOk) return rc;
  s.BindText(1, pass);
  while ((rc = s.Step()) == SqliteCode::kRow) {
    const std::optional<Decimal> value = Decimal::Parse(s.Text(1));
    if (!value) return SqliteCode::kCorrupt;
    (*sums)[std::string(s.Text(0))] += value->UnitsAt(0);
  }
  s.Reset();
  return rc == SqliteCode::kDone ? SqliteCode::kOk : rc;
}

}  // namespace files
