// A set of record ids, one bit each in words of 64 consecutive ids: under a byte for every
// id of a file's densely numbered records, and bounded however scattered its ids are.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace files {

class IdSet {
 public:
  void Add(int64_t id) {
    const int64_t word = Word(id);
    if (!Dense(word)) {
      sparse_[word] |= Bit(id);
      return;
    }
    if (static_cast<size_t>(word) >= dense_.size()) dense_.resize(static_cast<size_t>(word) + 1);
    dense_[static_cast<size_t>(word)] |= Bit(id);
  }
  bool Contains(int64_t id) const {
    const int64_t word = Word(id);
    if (Dense(word)) {
      return static_cast<size_t>(word) < dense_.size() &&
             (dense_[static_cast<size_t>(word)] & Bit(id)) != 0;
    }
    const auto found = sparse_.find(word);
    return found != sparse_.end() && (found->second & Bit(id)) != 0;
  }
  void Clear() {
    dense_.clear();
    sparse_.clear();
  }

 private:
  // The words of the first ids (a file's records are numbered from 1 up) lie in a vector,
  // found without hashing: the run looks up and adds an id for each record it converts. The
  // vector holds at most kDenseWords words (512 KB); the ids beyond go into the map.
  static constexpr int64_t kDenseWords = int64_t{1} << 16;
  static bool Dense(int64_t word) { return word >= 0 && word < kDenseWords; }
  static int64_t Word(int64_t id) { return id >> 6; }
  static uint64_t Bit(int64_t id) { return uint64_t{1} << (id & 63); }

  std::vector<uint64_t> dense_;
  std::unordered_map<int64_t, uint64_t> sparse_;
};

}  // namespace files
