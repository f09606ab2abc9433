// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brenvold {

/// A mutable dictionary of JSON values that keeps the insertion order of its keys. Replacing the
/// value of a present key keeps its place. Positions past the end are clamped (inserts append,
/// other position operations do nothing or answer none).
class OrderedDictionary {
 public:
  using Json = nlohmann::json;
  static constexpr std::size_t notFound = static_cast<std::size_t>(-1);

  OrderedDictionary() = default;
  explicit OrderedDictionary(std::size_t capacity) { keyArray_.reserve(capacity); }

  /// Key, value, key, value …; the list ends at the first absent or non-text key or absent value.
  static OrderedDictionary dictionaryWithKeysAndObjects(std::initializer_list<std::optional<Json>> keysAndObjects);

  void setObject(Json value, const std::string& key);
  void setKey(const std::string& key, Json value) { setObject(std::move(value), key); }
  /// Stores a present value; an absent one changes nothing.
  void setKeyAndSaveObject(const std::string& key, std::optional<Json> value);
  void removeObjectForKey(const std::string& key);

  std::size_t count() const { return innerDictionary_.size(); }
  const Json* objectForKey(const std::string& key) const;
  const std::vector<std::string>& keyEnumerator() const { return keyArray_; }
  std::vector<std::string> reverseKeyEnumerator() const { return {keyArray_.rbegin(), keyArray_.rend()}; }

  /// Stores the value and places the key at `index` (a present key is taken out of the order first).
  void insertObject(Json value, const std::string& key, std::size_t index);
  std::optional<std::string> keyAtIndex(std::size_t index) const;
  std::size_t indexOfKey(const std::string& key) const;
  void exchangeKeyAtIndex(std::size_t first, std::size_t second);

  /// The entries as a JSON object in key order.
  nlohmann::ordered_json toJson() const;

  bool operator==(const OrderedDictionary&) const = default;

 private:
  std::map<std::string, Json> innerDictionary_;
  std::vector<std::string> keyArray_;
};

}  // namespace brenvold
