// The reads of a keyed file's integrity checks (keyed_file.h, CheckPages, CheckIndexes and
// CheckOtherIndexes): SQLite's check of every page, and each index set against the table's
// rows. Each reads the whole file and finds nothing when it is sound; a finding is a phrase in
// Spanish for the sentence that names the file (ErrorReport::IntegrityFaultDetail).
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

// The index of `key` set against the table's rows, read once in rowid order: it must hold
// exactly one entry per row, the row's own key column and id, in strictly ascending order,
// and the column must be a BLOB of the key's length that ends with the row's id
// (docs/record-format.md). *finding says what the index, or a row's column of the key,
// does not fulfil (empty when it is sound).
SqliteCode CompareIndexWithRows(sqlite3* db, const RecordLayout& layout, size_t key,
                                std::string* finding);

// The same of the other indexes than the one of key `walked`, in key order, cut in `parts`
// runs of nearly equal length: of those of run `part`, the rows read once for all of them.
// (*findings)[k] is key k's finding (empty for the keys not compared).
SqliteCode CompareOtherIndexesWithRows(sqlite3* db, const RecordLayout& layout, size_t walked,
                                       size_t part, size_t parts,
                                       std::vector<std::string>* findings);

}  // namespace files
