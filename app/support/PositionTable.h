// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <bit>
#include <cstddef>
#include <limits>
#include <vector>

namespace brenvold {

/// Finds entries of a list by a key of theirs: an open-addressing table of positions in the list,
/// each slot a hash and a position. The keys stay where the list keeps them and are compared there
/// (`same(position)`): a table of many entries holds no node and no copy of a key, and its slots lie
/// together. The table is sized once, for the entries it will hold.
class PositionTable {
 public:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  /// Room for `entries` entries, at most half the slots filled.
  explicit PositionTable(std::size_t entries) : slots_(std::bit_ceil(2 * entries + 2)) {}

  /// The position of the entry whose key hashes to `hash` and that `same` accepts; kNone when none.
  template <class Same>
  std::size_t find(std::size_t hash, const Same& same) const {
    return slots_[slotOf(hash, same)].position;
  }

  /// Adds the entry at `position` unless one that `same` accepts is there; the position of the
  /// entry kept either way. At most the `entries` the table was made for may be added.
  template <class Same>
  std::size_t insert(std::size_t hash, std::size_t position, const Same& same) {
    Slot& slot = slots_[slotOf(hash, same)];
    if (slot.position == kNone) slot = {hash, position};
    return slot.position;
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::size_t position = kNone;
  };

  /// The slot of the entry that `same` accepts, else the free slot where it would go.
  template <class Same>
  std::size_t slotOf(std::size_t hash, const Same& same) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.position == kNone || (slot.hash == hash && same(slot.position))) return at;
    }
  }

  std::vector<Slot> slots_;
};

}  // namespace brenvold
