// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The elements of a list, each a text, kept together in blocks of a few dozen elements: a long list
/// costs an allocation per block rather than one per element, and an element replaced by one of
/// another length moves only the rest of its block.
class PackedElements {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }

  /// The element at `i` (< size()); it lives until the list changes.
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = beginOf(i);
    return std::string_view(blocks_[i / kPerBlock]).substr(begin, ends_[i] - begin);
  }

  /// Room for `count` elements.
  void reserve(std::size_t count) {
    ends_.reserve(count);
    blocks_.reserve((count + kPerBlock - 1) / kPerBlock);
  }

  void push_back(std::string_view element) {
    emplace_back([element](std::string& block) { block += element; });
  }

  /// Appends the element that `write(block)` appends to the block it goes in, written there without a
  /// copy of it. `write` leaves what the block held before as it is.
  template <class Write>
  void emplace_back(const Write& write) {
    if (size() % kPerBlock == 0) {
      // A block begun has room for as much as the one before it held: a list's elements are alike.
      const std::size_t room = blocks_.empty() ? 0 : std::min(blocks_.back().size(), kMostRoomAhead);
      blocks_.emplace_back().reserve(room);
    }
    std::string& block = blocks_.back();
    write(block);
    ends_.push_back(block.size());
  }

  /// Puts `element` in the place of the one at `i` (< size()).
  void replace(std::size_t i, std::string_view element) {
    const std::size_t begin = beginOf(i);
    const std::size_t length = ends_[i] - begin;
    blocks_[i / kPerBlock].replace(begin, length, element);
    if (element.size() == length) return;
    const std::size_t blockEnd = std::min(size(), (i / kPerBlock + 1) * kPerBlock);
    for (std::size_t at = i; at < blockEnd; ++at) ends_[at] = ends_[at] - length + element.size();
  }

  /// Keeps the first `count` elements (count <= size()).
  void truncate(std::size_t count) {
    ends_.resize(count);
    blocks_.resize((count + kPerBlock - 1) / kPerBlock);
    if (count % kPerBlock != 0) blocks_.back().resize(ends_.back());
  }

  void shrink_to_fit() {
    ends_.shrink_to_fit();
    blocks_.shrink_to_fit();
    if (!blocks_.empty()) blocks_.back().shrink_to_fit();
  }

  /// The same elements: lists of the same elements are cut into the same blocks.
  friend bool operator==(const PackedElements& a, const PackedElements& b) {
    return a.ends_ == b.ends_ && a.blocks_ == b.blocks_;
  }

 private:
  static constexpr std::size_t kPerBlock = 64;
  /// A block is not begun with more room than this: the block before may have held one large element.
  static constexpr std::size_t kMostRoomAhead = std::size_t{1} << 20;

  std::size_t beginOf(std::size_t i) const { return i % kPerBlock == 0 ? 0 : ends_[i - 1]; }

  std::vector<std::string> blocks_;
  /// Where each element ends in its block.
  std::vector<std::size_t> ends_;
};

}  // namespace platform
