#include "platform/files/key_entries.h"

#include <cstring>

namespace files {
namespace {

uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9;
  x ^= x >> 27;
  x *= 0x94d049bb133111eb;
  return x ^ (x >> 31);
}

// A 64-bit hash of one entry, a key column and its id: one multiply per 8 bytes, mixed
// well once at the end. The column's length is hashed too, so that an empty column (a
// damaged row's NULL, whose view has no data at all) is an entry unlike any other.
uint64_t EntryHash(std::string_view column, int64_t id) {
  constexpr uint64_t kOdd = 0x9e3779b97f4a7c15;
  uint64_t h = (static_cast<uint64_t>(id) ^ (uint64_t{column.size()} << 56)) * kOdd;
  size_t i = 0;
  for (; i + 8 <= column.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, column.data() + i, 8);
    h = (h ^ word) * kOdd;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  if (i < column.size()) std::memcpy(&tail, column.data() + i, column.size() - i);
  return Mix(h ^ tail);
}

}  // namespace

std::string IndexName(size_t k) { return "records_key" + std::to_string(k + 1); }

void EntrySum::Add(std::string_view column, int64_t id) {
  ++count;
  sum += EntryHash(column, id);
}

std::string IndexFinding(size_t key, const KeyEntries& rows, const KeyEntries& indexes) {
  const EntrySum& row = rows.sums[key];
  const EntrySum& index = indexes.sums[key];
  if (!rows.faults[key].empty()) return rows.faults[key];
  if (index.count != row.count) {
    return "el índice " + IndexName(key) + " tiene " + std::to_string(index.count) +
           " entradas y la tabla " + std::to_string(row.count) + " registros";
  }
  if (index.sum != row.sum) {
    return "el índice " + IndexName(key) +
           " no corresponde a la tabla: una entrada señala a otro registro o a ninguno, o no "
           "lleva la clave de su registro";
  }
  return indexes.faults[key];
}

WalkFindings FindingsForWalk(size_t walked, const KeyEntries& rows, const KeyEntries& indexes) {
  WalkFindings findings;
  for (size_t k = 0; k < rows.sums.size(); ++k) {
    std::string finding = IndexFinding(k, rows, indexes);
    if (k == walked) {
      findings.walked = std::move(finding);
    } else if (findings.other.empty()) {
      findings.other = std::move(finding);
    }
  }
  return findings;
}

}  // namespace files
