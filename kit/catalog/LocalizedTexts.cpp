// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/LocalizedTexts.h"

#include <map>
#include <stdexcept>

namespace brenvoldkit {

const std::string& LocalizedTexts::at(std::string_view key) const {
  auto found = find(key);
  if (found == end()) throw std::out_of_range("LocalizedTexts::at: no text for the key");
  return found->second;
}

std::vector<LocalizedTexts::value_type>::iterator LocalizedTexts::placeFor(std::string_view key) {
  auto at = lowerBound(key);
  if (at == entries_.end() || at->first != key) at = entries_.emplace(at, std::string(key), std::string());
  return at;
}

std::pair<LocalizedTexts::const_iterator, bool> LocalizedTexts::insert(value_type entry) {
  auto at = lowerBound(entry.first);
  if (at != entries_.end() && at->first == entry.first) return {at, false};
  return {entries_.insert(at, std::move(entry)), true};
}

void LocalizedTexts::insert_or_assign(std::string key, std::string text) {
  auto at = lowerBound(key);
  if (at != entries_.end() && at->first == key) {
    at->second = std::move(text);
  } else {
    entries_.emplace(at, std::move(key), std::move(text));
  }
}

std::size_t LocalizedTexts::erase(std::string_view key) {
  auto at = lowerBound(key);
  if (at == entries_.end() || at->first != key) return 0;
  entries_.erase(at);
  return 1;
}

platform::DecodeResult<LocalizedTexts> LocalizedTexts::fromJson(const platform::Json& json, const std::string& path) {
  auto texts = platform::decodeJson<std::map<std::string, std::string>>(json, path);
  if (!texts) return texts.error();
  LocalizedTexts out;
  out.reserve(texts.value().size());
  for (auto& [key, text] : texts.value()) out.entries_.emplace_back(key, std::move(text));
  return out;
}

platform::Json LocalizedTexts::toJson() const {
  platform::Json out = platform::Json::object();
  for (const auto& [key, text] : entries_) out[key] = text;
  return out;
}

}  // namespace brenvoldkit
