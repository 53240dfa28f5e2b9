// Each index of a keyed file set against the table's rows without sorting either: every key's
// entries summed on each side, the rows' and the indexes', and the sums compared
// (integrity_check.h reads them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// What one side holds of an index's entries: how many, and the sum of their hashes. The
// sum does not depend on the order of the entries, so that the table's rows, read by rowid,
// and the index's entries, read in key order, can be set against each other without sorting
// or holding either: equal sets of entries give equal sums, and a missing, extra or changed
// entry changes its side's sum unless two 64-bit hashes happen to collide.
struct EntrySum {
  int64_t count = 0;
  uint64_t sum = 0;
  void Add(std::string_view column, int64_t id);
};

// Every key's entries as one side holds them (the rows, or the indexes), with the first
// fault met on that side for each key, and the state of the file they were read in.
struct KeyEntries {
  uint32_t version = 0;             // the file's change counter: equal when no commit came between
  std::vector<EntrySum> sums;       // per key
  std::vector<std::string> faults;  // per key, empty when none was met
};

// The name of the index of `key` (numbered from 0) in the file: records_key1 for key 0.
std::string IndexName(size_t key);

// What the index of `key` does not fulfil against the rows, both read in the same state:
// exactly one entry per row, the row's own key column and id, in strictly ascending order
// (empty when it is sound). The row's fault comes first, then the count, then the entries,
// then their order.
std::string IndexFinding(size_t key, const KeyEntries& rows, const KeyEntries& indexes);

// The findings that matter to a walk by the index of `walked`: that index's, and the first
// other index's that has one (each empty when there is none).
struct WalkFindings {
  std::string walked;
  std::string other;
};
WalkFindings FindingsForWalk(size_t walked, const KeyEntries& rows, const KeyEntries& indexes);

}  // namespace files
