// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Texts per language code ("de_DE" -> text), read like a std::map<std::string, std::string>:
/// ordered by key, one text per key. The entries lie side by side in one block (a version holds
/// four of these, and a catalogue holds thousands of versions).
class LocalizedTexts {
 public:
  using key_type = std::string;
  using mapped_type = std::string;
  using value_type = std::pair<std::string, std::string>;
  using const_iterator = std::vector<value_type>::const_iterator;
  using iterator = const_iterator;

  LocalizedTexts() = default;
  /// A repeated key keeps its first text, as a map's list constructor does.
  LocalizedTexts(std::initializer_list<value_type> entries) {
    for (const auto& [key, text] : entries) insert({key, text});
  }

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  void reserve(std::size_t count) { entries_.reserve(count); }

  const_iterator find(std::string_view key) const {
    auto at = lowerBound(key);
    return at != entries_.end() && at->first == key ? at : entries_.end();
  }
  bool contains(std::string_view key) const { return find(key) != end(); }
  std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
  /// Throws std::out_of_range for a key without text.
  const std::string& at(std::string_view key) const;

  /// The text of `key`, made empty when there was none.
  std::string& operator[](std::string_view key) { return placeFor(key)->second; }
  /// Adds the entry unless its key has a text; answers where the key's entry is and whether it was added.
  std::pair<const_iterator, bool> insert(value_type entry);
  /// Sets the key's text.
  void insert_or_assign(std::string key, std::string text);
  std::size_t erase(std::string_view key);

  friend bool operator==(const LocalizedTexts&, const LocalizedTexts&) = default;

  /// A JSON object of texts; the errors are those of std::map<std::string, std::string>.
  static platform::DecodeResult<LocalizedTexts> fromJson(const platform::Json& json, const std::string& path);
  platform::Json toJson() const;

 private:
  std::vector<value_type>::iterator lowerBound(std::string_view key) {
    // Texts usually arrive in key order: then the place is at the end.
    if (entries_.empty() || entries_.back().first < key) return entries_.end();
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& entry, std::string_view k) { return entry.first < k; });
  }
  const_iterator lowerBound(std::string_view key) const { return const_cast<LocalizedTexts*>(this)->lowerBound(key); }
  std::vector<value_type>::iterator placeFor(std::string_view key);

  std::vector<value_type> entries_;
};

}  // namespace brenvoldkit
