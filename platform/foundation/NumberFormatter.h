// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Locale.h"

namespace platform {

/// Locale-aware numbers. Thread-safe (each call uses its own ICU formatter).
struct NumberFormatter {
  /// The value with exactly `fractionDigits` fraction digits, the locale's decimal separator and
  /// no grouping, as "%.2lf" gives it in that locale: 1234.5 → "1234.50" (en_US), "1234,50" (de_DE).
  static std::string fixed(double value, int fractionDigits, const Locale& locale = Locale::current());
  /// The number the whole text spells in the locale ("1,234.5" in en_US); otherwise no value.
  static std::optional<double> numberFromString(std::string_view text, const Locale& locale);
};

}  // namespace platform
