// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <bit>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// Finds entries of a list by a key of theirs: an open-addressing table of positions in the list,
/// each slot a hash and a position. The keys stay where the list keeps them and are compared there
/// (`same(position)`): a table of many entries holds no node and no copy of a key, and its slots lie
/// together. At most half its slots are taken: it grows as entries come beyond the number it was
/// made for. An entry leaves, or moves to another position, by its hash and position.
class PositionTable {
 public:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  /// Room for `entries` entries before it grows.
  explicit PositionTable(std::size_t entries = 0) : slots_(std::bit_ceil(2 * entries + 2)) {}

  /// The position of the entry whose key hashes to `hash` and that `same` accepts; kNone when none.
  template <class Same>
  std::size_t find(std::size_t hash, const Same& same) const {
    return slots_[slotOf(hash, same)].position;
  }

  /// Adds the entry at `position` unless one that `same` accepts is there; the position of the
  /// entry kept either way.
  template <class Same>
  std::size_t insert(std::size_t hash, std::size_t position, const Same& same) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    Slot& slot = slots_[slotOf(hash, same)];
    if (slot.position == kNone) {
      slot = {hash, position};
      ++count_;
    }
    return slot.position;
  }

  /// Removes the entry at `position`, whose key hashes to `hash`.
  void erase(std::size_t hash, std::size_t position) {
    std::size_t at = slotAt(hash, position);
    // The slots behind it that would no longer be reached move back into the gap.
    for (std::size_t next = (at + 1) & mask(); slots_[next].position != kNone; next = (next + 1) & mask()) {
      const std::size_t home = slots_[next].hash & mask();
      // Whether `home` lies cyclically in (at, next]: that slot is reached without passing `at`.
      const bool reached = at <= next ? (at < home && home <= next) : (at < home || home <= next);
      if (reached) continue;
      slots_[at] = slots_[next];
      at = next;
    }
    slots_[at] = Slot{};
    --count_;
  }

  /// The entry at `from`, whose key hashes to `hash`, is at `to` now.
  void move(std::size_t hash, std::size_t from, std::size_t to) { slots_[slotAt(hash, from)].position = to; }

  /// The hash of a key that is an optional text: none hashes apart from every text.
  static std::size_t hashOf(const std::optional<std::string_view>& text) {
    return text ? std::hash<std::string_view>()(*text) : std::size_t{0x9e3779b97f4a7c15};
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::size_t position = kNone;
  };

  std::size_t mask() const { return slots_.size() - 1; }

  /// The slot of the entry that `same` accepts, else the free slot where it would go.
  template <class Same>
  std::size_t slotOf(std::size_t hash, const Same& same) const {
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (slot.position == kNone || (slot.hash == hash && same(slot.position))) return at;
    }
  }
  /// The slot that holds `position`, whose key hashes to `hash`.
  std::size_t slotAt(std::size_t hash, std::size_t position) const {
    std::size_t at = hash & mask();
    while (slots_[at].position != position) at = (at + 1) & mask();
    return at;
  }
  /// Twice the slots, each entry where its hash leads.
  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    std::swap(old, slots_);
    for (const Slot& slot : old) {
      if (slot.position == kNone) continue;
      std::size_t at = slot.hash & mask();
      while (slots_[at].position != kNone) at = (at + 1) & mask();
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace platform
