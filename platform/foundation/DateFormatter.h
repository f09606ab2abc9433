// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

namespace platform {

/// Turns wall time points into text and back, by a Unicode date pattern ("yyyy-MM-dd'T'HH:mm:ss.SSSZ",
/// "H:mm") or by the locale's date and time styles. Machine formats use `Locale::posix()` and the
/// Gregorian calendar; other locales use their own calendar. One formatter may be shared by several
/// threads: every call is serialised.
class DateFormatter {
 public:
  enum class Style { none, short_, medium };

  /// A formatter for a fixed pattern in the given locale and zone (by default the user's).
  explicit DateFormatter(std::string_view pattern, Locale locale = Locale::current(),
                         TimeZone zone = TimeZone::current());
  /// A formatter for the locale's date and time styles; `Style::none` leaves that part out.
  static DateFormatter styled(Style dateStyle, Style timeStyle, Locale locale = Locale::current(),
                              TimeZone zone = TimeZone::current());

  DateFormatter(DateFormatter&&) noexcept;
  DateFormatter& operator=(DateFormatter&&) noexcept;
  ~DateFormatter();

  std::string stringFromDate(Clock::Wall date) const;
  /// The whole text (surrounding blanks aside) must match the pattern; otherwise no value.
  /// Fields the pattern lacks come from the default date when one is set, else from
  /// 1970-01-01 00:00:00 in the formatter's zone.
  std::optional<Clock::Wall> dateFromString(std::string_view text) const;

  void setDefaultDate(std::optional<Clock::Wall> date);
  /// The pattern in use (for a styled formatter, the one the locale's styles give).
  std::string dateFormat() const;
  const Locale& locale() const;
  const TimeZone& timeZone() const;

 private:
  struct Impl;
  explicit DateFormatter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
