// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HTTPHeaderFields.h"

#include <algorithm>
#include <cctype>

namespace platform {

bool HTTPHeaderFields::namesEqual(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::optional<std::string> HTTPHeaderFields::value(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (namesEqual(n, name)) return v;
  }
  return std::nullopt;
}

void HTTPHeaderFields::setValue(std::optional<std::string> value, std::string_view name) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return namesEqual(f.first, name); });
  if (!value) {
    if (it != fields_.end()) fields_.erase(it);
  } else if (it != fields_.end()) {
    it->second = std::move(*value);
  } else {
    fields_.emplace_back(std::string(name), std::move(*value));
  }
}

void HTTPHeaderFields::addValue(std::string value, std::string_view name) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return namesEqual(f.first, name); });
  if (it != fields_.end()) {
    it->second += ", " + value;
  } else {
    fields_.emplace_back(std::string(name), std::move(value));
  }
}

}  // namespace platform
