// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brenvold {

/// An optional text in one block of its own (its length, then its bytes): a pointer's room in its
/// holder, where an optional string takes 40 bytes whatever it holds. For texts that every record
/// of a long list carries and few read.
class PackedText {
 public:
  PackedText() = default;
  explicit PackedText(const std::optional<std::string>& text) { *this = text; }
  PackedText& operator=(const std::optional<std::string>& text) {
    block_.reset();
    if (!text) return *this;
    const std::size_t size = text->size();
    block_ = std::make_unique_for_overwrite<char[]>(sizeof size + size);
    std::memcpy(block_.get(), &size, sizeof size);
    std::memcpy(block_.get() + sizeof size, text->data(), size);
    return *this;
  }

  bool has_value() const { return block_ != nullptr; }
  std::optional<std::string_view> view() const {
    if (!block_) return std::nullopt;
    std::size_t size = 0;
    std::memcpy(&size, block_.get(), sizeof size);
    return std::string_view(block_.get() + sizeof size, size);
  }
  std::optional<std::string> value() const {
    const auto text = view();
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
  }

  friend bool operator==(const PackedText& a, const std::optional<std::string>& b) {
    const auto text = a.view();
    return text.has_value() == b.has_value() && (!text || *text == *b);
  }

 private:
  std::unique_ptr<char[]> block_;
};

}  // namespace brenvold
