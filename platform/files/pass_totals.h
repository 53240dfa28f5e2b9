// Sums that a pass keeps beside its marks (pass_marks.h), in the table progress_totals:
// one row per run of the pass and named sum, the sum of what that run's writes added. A
// written record adds its values in the write group that writes it, and the group's hooks
// keep them together: the run's rows are written before the group commits, its additions
// are dropped when the group goes back, so that the sums count exactly the records whose
// writes and marks were committed.
#pragma once

#include <sqlite3.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/files/sqlite_code.h"
#include "platform/files/sqlite_statement.h"
#include "platform/files/write_group.h"
#include "platform/runtime/decimal.h"

namespace files {

class PassTotals final : public GroupHooks {
 public:
  void Attach(sqlite3* db) { db_ = db; }
  // At close: no run, nothing pending.
  void Release();

  // The names of the sums the next run keeps (none: the run keeps no sums).
  void SetNames(std::vector<std::string> names) { names_ = std::move(names); }
  size_t size() const { return names_.size(); }
  // Inside the write group that opened the run `run`: its sums start from zero.
  SqliteCode Begin(int64_t run);

  // A record just written in the open group adds `values`, one per name.
  void Add(std::span<const runtime::Int128> values);

  // The sums of every run of `pass` by name, read in the current transaction (none when the
  // file has no such table).
  static SqliteCode Read(sqlite3* db, const std::string& pass,
                         std::map<std::string, runtime::Int128>* sums);

  void GroupStarted() override { DropGroup(); }
  SqliteCode GroupCommitting() override;
  void GroupCommitted() override;
  void GroupRollingBack() override { DropGroup(); }

 private:
  void DropGroup();

  sqlite3* db_ = nullptr;
  int64_t run_ = 0;
  std::vector<std::string> names_;
  std::vector<runtime::Int128> committed_;  // what the run's rows hold
  std::vector<runtime::Int128> group_;      // added in the open group
  bool added_ = false;                      // something was added in the open group
  std::unique_ptr<Statement> store_;        // from Begin to Release
};

}  // namespace files
