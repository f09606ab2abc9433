// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Texts per language code ("de_DE" -> text), read like a std::map<std::string, std::string>:
/// ordered by key, one text per key. Keys and texts lie in one heap block (a version holds four
/// of these, and a catalogue holds thousands of versions); they are read as string views, valid
/// until the texts change.
class LocalizedTexts {
 public:
  using value_type = std::pair<std::string_view, std::string_view>;

  /// Walks the entries in key order, giving each by value.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = LocalizedTexts::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    struct pointer {
      value_type entry;
      const value_type* operator->() const { return &entry; }
    };

    const_iterator() = default;
    value_type operator*() const { return {{chars_, sizes_[0]}, {chars_ + sizes_[0], sizes_[1]}}; }
    pointer operator->() const { return {**this}; }
    const_iterator& operator++() {
      chars_ += sizes_[0] + sizes_[1];
      sizes_ += 2;
      return *this;
    }
    const_iterator operator++(int) {
      auto before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.sizes_ == b.sizes_; }

   private:
    friend class LocalizedTexts;
    const_iterator(const std::uint32_t* sizes, const char* chars) : sizes_(sizes), chars_(chars) {}

    const std::uint32_t* sizes_ = nullptr;  ///< the entry's key and text lengths
    const char* chars_ = nullptr;           ///< the entry's key, its text right behind it
  };
  using iterator = const_iterator;

  LocalizedTexts() = default;
  /// A repeated key keeps its first text, as a map's list constructor does.
  LocalizedTexts(std::initializer_list<value_type> entries);
  LocalizedTexts(const LocalizedTexts& other);
  LocalizedTexts(LocalizedTexts&&) noexcept = default;
  LocalizedTexts& operator=(const LocalizedTexts& other);
  LocalizedTexts& operator=(LocalizedTexts&&) noexcept = default;
  ~LocalizedTexts() = default;

  const_iterator begin() const;
  const_iterator end() const;
  std::size_t size() const { return block_ ? block_[kCount] : 0; }
  bool empty() const { return size() == 0; }
  void clear() { block_.reset(); }

  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
  /// Throws std::out_of_range for a key without text.
  std::string_view at(std::string_view key) const;

  /// Adds the entry unless its key has a text; answers where the key's entry is and whether it was added.
  std::pair<const_iterator, bool> insert(value_type entry);
  /// Sets the key's text.
  void insert_or_assign(std::string_view key, std::string_view text);
  std::size_t erase(std::string_view key);

  friend bool operator==(const LocalizedTexts& a, const LocalizedTexts& b);

  /// A JSON object of texts; the errors are those of std::map<std::string, std::string>.
  static platform::DecodeResult<LocalizedTexts> fromJson(const platform::Json& json, const std::string& path);
  /// The same texts as `fromJson` from the text's view (a repeated key keeps its last text); false
  /// where that fails.
  static bool fromJsonView(const platform::JsonView& view, LocalizedTexts& out);
  platform::Json toJson() const;

 private:
  // The block: the count, the block's size in words, per entry its key's and its text's length,
  // then the characters of each entry's key and text.
  static constexpr std::size_t kCount = 0;
  static constexpr std::size_t kWords = 1;
  static constexpr std::size_t kSizes = 2;

  /// Makes the block anew from `count` entries of `chars` characters in all, which `each` hands
  /// (in key order, without repeats) to the function it is given.
  template <class Each>
  void assign(std::size_t count, std::size_t chars, Each&& each);
  void assign(const std::vector<value_type>& entries);

  std::unique_ptr<std::uint32_t[]> block_;
};

}  // namespace brenvoldkit
