// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/Clock.h"

namespace platform {

/// A property-list value: a flag, an integer, a floating-point number, a text, bytes, a date, an
/// array or a dictionary with text keys. A flag is never a number: `PropertyList(true)` and
/// `PropertyList(1)` differ.
class PropertyList {
 public:
  using Data = std::vector<std::uint8_t>;
  using Array = std::vector<PropertyList>;
  using Dictionary = std::map<std::string, PropertyList>;

  enum class Kind { boolean, integer, real, string, data, date, array, dictionary };

  /// An empty dictionary.
  PropertyList() : value_(Dictionary{}) {}
  PropertyList(bool value) : value_(value) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  PropertyList(T value) : value_(static_cast<std::int64_t>(value)) {}
  PropertyList(double value) : value_(value) {}
  PropertyList(std::string value) : value_(std::move(value)) {}
  PropertyList(const char* value) : value_(std::string(value)) {}
  PropertyList(Data value) : value_(std::move(value)) {}
  PropertyList(Clock::Wall value) : value_(value) {}
  PropertyList(Array value) : value_(std::move(value)) {}
  PropertyList(Dictionary value) : value_(std::move(value)) {}

  Kind kind() const { return static_cast<Kind>(value_.index()); }

  /// The value when it holds a T (bool, std::int64_t, double, std::string, Data, Clock::Wall,
  /// Array or Dictionary); otherwise nullptr.
  template <class T>
  const T* getIf() const {
    return std::get_if<T>(&value_);
  }

  bool operator==(const PropertyList& other) const = default;

 private:
  std::variant<bool, std::int64_t, double, std::string, Data, Clock::Wall, Array, Dictionary> value_;
};

}  // namespace platform
