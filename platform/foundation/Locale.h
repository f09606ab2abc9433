// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A locale by its identifier ("de_DE", "fr", "en_US_POSIX"). A value type; cheap to copy.
class Locale {
 public:
  /// Accepts "ll", "ll_RR", "ll-RR", "ll_Ssss_RR" and POSIX forms ("de_DE.UTF-8@euro"); the codeset
  /// and modifier are dropped. An empty or unusable identifier gives "en_US".
  explicit Locale(std::string_view identifier);

  /// Canonical identifier with underscores: "de_DE", "fr", "zh_Hans_CN", "en_US_POSIX".
  const std::string& identifier() const { return identifier_; }
  std::optional<std::string> languageCode() const;
  std::optional<std::string> regionCode() const;

  bool operator==(const Locale& other) const { return identifier_ == other.identifier_; }

  /// The user's locale: the one set for testing, else from LC_ALL, else LANG; "C", "POSIX" or
  /// nothing gives "en_US". Read on every call (a change for testing shows at once). Thread-safe.
  static Locale current();
  /// Replaces what `current()` gives; nullopt returns to the environment's locale.
  static void setCurrentForTesting(std::optional<Locale> locale);
  /// The fixed locale for machine formats.
  static Locale posix() { return Locale("en_US_POSIX"); }

 private:
  std::string identifier_;
  std::string language_;
  std::string region_;
};

}  // namespace platform
