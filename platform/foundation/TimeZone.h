// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A time zone by its database identifier ("Europe/Berlin", "GMT"). A value type.
class TimeZone {
 public:
  /// An identifier the zone database does not know gives no value.
  static std::optional<TimeZone> named(std::string_view identifier);
  static TimeZone gmt();
  /// The device's zone: the one set for testing, else the system's (TZ, /etc/localtime). Thread-safe.
  static TimeZone current();
  static void setCurrentForTesting(std::optional<TimeZone> zone);

  const std::string& identifier() const { return identifier_; }
  bool operator==(const TimeZone& other) const { return identifier_ == other.identifier_; }

 private:
  explicit TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}
  std::string identifier_;
};

}  // namespace platform
