// SPDX-License-Identifier: Apache-2.0
#include "app/support/OrderedDictionary.h"

#include <algorithm>

#include "platform/foundation/JsonValueCoding.h"

namespace brenvold {

// Pairs a map from key to value with a vector of the same keys in order: lookups go to the map,
// positions to the vector. Each change must keep the two in step, with every key of the map
// exactly once in the vector. toJson depends on this, as it walks the vector and fetches each
// value with a lookup that throws on a missing key.
OrderedDictionary OrderedDictionary::dictionaryWithKeysAndObjects(
    std::initializer_list<std::optional<Json>> keysAndObjects) {
  OrderedDictionary dictionary;
  // The second test drops a trailing key without a value and keeps the step of two from passing
  // the end.
  for (auto it = keysAndObjects.begin(); it != keysAndObjects.end() && std::next(it) != keysAndObjects.end(); it += 2) {
    const auto& key = *it;
    const auto& value = *std::next(it);
    // Pairs stored before the break stay. A JSON null is a present value and is stored.
    if (!key || !key->is_string() || !value) break;
    dictionary.setKey(key->get<std::string>(), *value);
  }
  return dictionary;
}

void OrderedDictionary::setObject(Json value, const std::string& key) {
  auto [it, inserted] = innerDictionary_.insert_or_assign(key, std::move(value));
  (void)it;
  // A replaced key is already in the vector; appending it again would list it twice.
  if (inserted) keyArray_.push_back(key);
}

void OrderedDictionary::setKeyAndSaveObject(const std::string& key, std::optional<Json> value) {
  if (value) setObject(std::move(*value), key);
}

void OrderedDictionary::removeObjectForKey(const std::string& key) {
  if (innerDictionary_.erase(key)) std::erase(keyArray_, key);
}

const OrderedDictionary::Json* OrderedDictionary::objectForKey(const std::string& key) const {
  auto it = innerDictionary_.find(key);
  // The pointer refers into the map's node, so it holds until that key is removed; adding other
  // keys does not move it.
  return it == innerDictionary_.end() ? nullptr : &it->second;
}

void OrderedDictionary::insertObject(Json value, const std::string& key, std::size_t index) {
  // The index counts in the order without the key: with a, b, c, inserting a at 2 gives b, c, a.
  if (innerDictionary_.count(key)) std::erase(keyArray_, key);
  innerDictionary_.insert_or_assign(key, std::move(value));
  keyArray_.insert(keyArray_.begin() + static_cast<std::ptrdiff_t>(std::min(index, keyArray_.size())), key);
}

std::optional<std::string> OrderedDictionary::keyAtIndex(std::size_t index) const {
  if (index >= keyArray_.size()) return std::nullopt;
  return keyArray_[index];
}

std::size_t OrderedDictionary::indexOfKey(const std::string& key) const {
  auto it = std::find(keyArray_.begin(), keyArray_.end(), key);
  return it == keyArray_.end() ? notFound : static_cast<std::size_t>(it - keyArray_.begin());
}

void OrderedDictionary::exchangeKeyAtIndex(std::size_t first, std::size_t second) {
  if (first >= keyArray_.size() || second >= keyArray_.size()) return;
  std::swap(keyArray_[first], keyArray_[second]);
}

nlohmann::ordered_json OrderedDictionary::toJson() const {
  // Starting from an object makes an empty dictionary give {} and not null.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  // The keys are distinct: appended without a search each.
  for (const auto& key : keyArray_)
    platform::appendJsonMember(json, key, nlohmann::ordered_json(innerDictionary_.at(key)));
  return json;
}

}  // namespace brenvold
