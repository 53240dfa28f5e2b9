// The reads of a keyed file's integrity checks (keyed_file.h, CheckPages and CheckIndexes):
// SQLite's check of every page, and each index set against the table's rows. Both read the
// whole file and find nothing when it is sound; a finding is a phrase in Spanish for the
// sentence that names the file (ErrorReport::IntegrityFaultDetail).
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/files/layout.h"
#include "platform/files/sqlite_code.h"

namespace files {

// SQLite's check of every page (each parses, each is used once, the free list holds only
// unused pages), stopped at its first finding (empty when there is none).
SqliteCode QuickCheck(sqlite3* db, std::string* finding);

// The index of the key `walked` set against the table's rows, read once in rowid order:
// it must hold exactly one entry per row, the row's own key column and id, in strictly
// ascending order, and the column must be a BLOB of the key's length that ends with the
// row's id (docs/record-format.md). Every other index must hold as many entries as the
// table has rows. (*findings)[k] says what key k's index, or a row's column of key k, does
// not fulfil (empty when it is sound).
SqliteCode CompareIndexesWithRows(sqlite3* db, const RecordLayout& layout, size_t walked,
                                  std::vector<std::string>* findings);

}  // namespace files
