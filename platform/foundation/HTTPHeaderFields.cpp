// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HTTPHeaderFields.h"

#include <algorithm>

namespace platform {

namespace {

// Field names are ASCII tokens: their case folds without the locale.
char foldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool HTTPHeaderFields::namesEqual(std::string_view a, std::string_view b) {
  // Passing both ends makes names of different length unequal instead of reading past the shorter
  // one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return foldCase(x) == foldCase(y); });
}

bool HTTPHeaderFields::contains(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const Field& f) { return namesEqual(f.first, name); });
}

std::optional<std::string> HTTPHeaderFields::value(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    // The first match is the only one: `setValue` and `addValue` never add a second field whose
    // name differs just in case.
    if (namesEqual(n, name)) return v;
  }
  return std::nullopt;
}

void HTTPHeaderFields::setValue(std::optional<std::string> value, std::string_view name) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return namesEqual(f.first, name); });
  if (!value) {
    if (it != fields_.end()) fields_.erase(it);
  } else if (it != fields_.end()) {
    // Only the value changes, so the field keeps its place and first spelling.
    it->second = std::move(*value);
  } else {
    fields_.emplace_back(std::string(name), std::move(*value));
  }
}

void HTTPHeaderFields::addValue(std::string value, std::string_view name) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return namesEqual(f.first, name); });
  if (it != fields_.end()) {
    // Adding "b" to "a" gives "a, b". Set-Cookie values can hold commas themselves, so they cannot
    // be split apart again reliably; the transport collects those lines separately.
    it->second += ", " + value;
  } else {
    fields_.emplace_back(std::string(name), std::move(value));
  }
}

}  // namespace platform
