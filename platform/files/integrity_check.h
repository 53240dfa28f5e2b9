// The reads of a keyed file's integrity checks (keyed_file.h, CheckPages and CheckIndexes):
// SQLite's check of every page, and each index's entries and the rows' (key_entries.h).
// A finding is a phrase in Spanish for the sentence that names the file
// (ErrorReport::IntegrityFaultDetail).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/key_entries.h"
#include "platform/files/layout.h"
#include "platform/files/sqlite_code.h"

namespace files {

// SQLite's check of every page (each parses, each is used once, the free list holds only
// unused pages), stopped at its first finding (empty when there is none).
SqliteCode QuickCheck(sqlite3* db, std::string* finding);

// The state of the file that the open transaction has read: its change counter, which
// every commit of any station moves on. Read once the transaction has read the file (before
// that, it holds no lock, and a commit could still come between the counter and the
// content): two reads that see the same counter then saw the same content.
SqliteCode ReadFileVersion(sqlite3* db, uint32_t* version);

// The rows' entries of every key, read once in rowid order, then the state they were read in.
// A fault is a row whose column of that key is not a BLOB of the key's length that ends with
// the row's id (docs/record-format.md).
SqliteCode ReadRowEntries(sqlite3* db, const RecordLayout& layout, KeyEntries* rows);
// The entries of every index, each read from the index alone in its order, then the state
// they were read in; a fault is two entries that do not ascend.
SqliteCode ReadIndexEntries(sqlite3* db, const RecordLayout& layout, KeyEntries* indexes);

}  // namespace files
