// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// HTTP header fields in order of first appearance; names compare case-insensitively and keep the
/// spelling they were first given.
class HTTPHeaderFields {
 public:
  using Field = std::pair<std::string, std::string>;

  /// The value of `name`, or none.
  std::optional<std::string> value(std::string_view name) const;
  /// Replaces the value of `name`; no value removes the field.
  void setValue(std::optional<std::string> value, std::string_view name);
  /// Appends to the value of `name` with ", ", or adds the field.
  void addValue(std::string value, std::string_view name);
  void remove(std::string_view name) { setValue(std::nullopt, name); }
  bool contains(std::string_view name) const;

  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }
  /// Room for `count` fields without growing.
  void reserve(std::size_t count) { fields_.reserve(count); }

  friend bool operator==(const HTTPHeaderFields&, const HTTPHeaderFields&) = default;

  static bool namesEqual(std::string_view a, std::string_view b);

 private:
  std::vector<Field> fields_;
};

}  // namespace platform
