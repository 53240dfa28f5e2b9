/*
 * Reads how far the latest conversion pass got from the marks each converted table's own file
 * keeps, and turns a pass's name to and from text. ReadSuiteProgress opens every table through the
 * catalogue, keeps what each file says in a TableProgress, then picks the latest pass, sums that
 * pass's converted records and builds a line for each table it has not finished. Pass names come
 * from NewPass, and PassStartText turns one into the date and time shown to the person.
 */
#include "app/conversion_progress.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/conversion_tables.h"
#include "app/table_remedies.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "platform/files/errors.h"
#include "platform/files/keyed_file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/picture.h"

namespace app {

namespace {

// What a table's file says of the passes over it.
struct TableProgress {
  const ConvertedTable* table = nullptr;
  bool missing = false;    // no file: an empty table
  std::string unreadable;  // why the file could not be read; empty when it was
  bool damaged = false;    // it could not be read for its damage
  files::KeyedFile::Progress progress;
};

TableProgress ReadTableProgress(const ConvertedTable& t) {
  TableProgress found;
  found.table = &t;
  files::KeyedFile& file = *catalogue::FileOf(t.key.table);
  // Only kFileNotFound counts as a missing, empty table; any other failure to open is kept as
  // unreadable.
  if (file.Open(catalogue::DiskName(t.key.table), files::kReadWriteDenyNone) != files::kNoError) {
    found.missing = file.Code() == files::kFileNotFound;
    if (!found.missing) found.unreadable = file.Detail();
    found.damaged = file.Damaged();
    return found;
  }
  if (file.ReadProgress(&found.progress) != files::kNoError) {
    found.unreadable = file.Detail();
    found.damaged = file.Damaged();
    // A failed read contributes no pass, so this table cannot raise the suite's latest pass.
    found.progress = {};
  }
  file.Close();
  return found;
}

// Why the pass `pass` has not finished the table; empty when it has.
std::string Unfinished(const TableProgress& found, const std::string& pass) {
  if (found.missing) return "";
  // A continued run would meet the damage again: the line says what to do first.
  if (found.damaged) {
    return found.unreadable + "; antes de continuar, " + RestoreDamagedFile(found.table->key.table);
  }
  if (!found.unreadable.empty()) return found.unreadable;
  const files::KeyedFile::Progress& p = found.progress;
  // The file holds an older pass or none, so the latest pass never wrote into it.
  if (p.pass != pass) {
    return "sin convertir: la conversión no llegó a esta tabla o no pudo escribir en ella";
  }
  if (p.complete) return "";
  // A negative count means the pass did not record how many records it left.
  if (p.left < 0) return "la conversión no terminó esta tabla";
  if (p.left == 1) return "1 registro quedó sin convertir (no se pudo leer o escribir)";
  return std::to_string(p.left) +
         " registros quedaron sin convertir (no se pudieron leer o escribir)";
}

}  // namespace

SuiteProgress ReadSuiteProgress() {
  std::vector<TableProgress> found;
  for (const ConvertedTable& t : ConvertedTables()) found.push_back(ReadTableProgress(t));
  SuiteProgress suite;
  // Pass names are zero-padded timestamps of fixed width, so string order is time order:
  // "2026-12-10 19:30:14.12" beats "2026-12-09 23:59:59.99". Any name beats empty.
  for (const TableProgress& f : found) suite.pass = std::max(suite.pass, f.progress.pass);
  if (suite.pass.empty()) return suite;
  for (const TableProgress& f : found) {
    if (f.progress.pass != suite.pass) continue;
    // Only tables of the latest pass add to its count; tables of older passes are reported through
    // Unfinished instead.
    suite.converted += f.progress.marked;
    suite.replaces = std::max(suite.replaces, f.progress.replaces);
  }
  for (const TableProgress& f : found) {
    const std::string why = Unfinished(f, suite.pass);
    if (why.empty()) continue;
    const std::string file = runtime::FileNameOf(catalogue::DiskName(f.table->key.table));
    suite.unfinished.push_back(TableDescription(*f.table) + " (" + file + "): " + why);
  }
  suite.tables_complete = suite.unfinished.empty();
  return suite;
}

std::string NewPass() {
  const std::optional<runtime::CivilDate> date = runtime::DateOfDay(runtime::Today());
  const std::optional<runtime::TimeOfDay> time = runtime::TimeOfClock(runtime::Clock());
  // When the clock cannot be read, the name is all zeros, which sorts below any real pass.
  if (!date || !time) return "0000-00-00 00:00:00.00";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%02d", date->year, date->month,
                date->day, time->hour, time->minute, time->second, time->hundredths);
  return text;
}

std::string PassStartText(const std::string& pass) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  // Only the fields up to the minutes are parsed: "2026-12-10 19:30:14.12" gives 2026, 12, 10, 19
  // and 30. A name that does not parse is shown as it stands.
  if (std::sscanf(pass.c_str(), "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute) != 5)
    return pass;
  return runtime::FormatDate(runtime::DayNumber({year, month, day}), "D06") + " a las " +
         runtime::FormatTime(runtime::ClockValue({hour, minute, 0, 0}), "T3");
}

}  // namespace app
