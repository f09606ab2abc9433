// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include <mutex>

#include "platform/foundation/IcuSupport.h"
#include "platform/foundation/Log.h"

namespace platform {

using icu_support::toUnicode;
using icu_support::toUtf8;

// The state behind a formatter. The pattern constructor and `styled` both build one and pass their
// ICU format to `adopt`, which sets it up in one way for both. `format` stays null when ICU could
// not make one; the formatter still exists then, but gives empty strings and no dates.
struct DateFormatter::Impl {
  Impl(Locale l, TimeZone z) : locale(std::move(l)), zone(std::move(z)) {}

  // Machine formats always count in the proleptic Gregorian calendar.
  void adopt(icu::DateFormat* made) {
    format.reset(made);
    if (!format) {
      Log::error("DateFormatter", "ICU could not make a date format for " + locale.identifier());
      return;
    }
    // ICU formats start out lenient, where a field out of range rolls over: month 13 would read as
    // January of the next year.
    format->setLenient(false);
    format->setTimeZone(*icu_support::toIcu(zone));
    if (locale == Locale::posix()) {
      if (auto calendar = icu_support::gregorian(zone, icu_support::toIcu(locale))) {
        // The new calendar replaces the one that was given the zone above, so it is built with the
        // zone itself. The format takes ownership, hence the release.
        format->adoptCalendar(calendar.release());
      }
    }
  }

  Locale locale;
  TimeZone zone;
  std::optional<Clock::Wall> defaultDate;
  // Guards the format and the default date; mutable because the const methods lock it too.
  mutable std::mutex mutex;
  std::unique_ptr<icu::DateFormat> format;
};

DateFormatter::DateFormatter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DateFormatter::DateFormatter(std::string_view pattern, Locale locale, TimeZone zone)
    : impl_(std::make_unique<Impl>(std::move(locale), std::move(zone))) {
  UErrorCode status = U_ZERO_ERROR;
  auto made = std::make_unique<icu::SimpleDateFormat>(toUnicode(pattern), icu_support::toIcu(impl_->locale), status);
  // The constructor reports failure through `status` but still leaves an object behind. That
  // object is destroyed here and `adopt` gets null, which it logs.
  impl_->adopt(U_SUCCESS(status) ? made.release() : nullptr);
}

DateFormatter DateFormatter::styled(Style dateStyle, Style timeStyle, Locale locale, TimeZone zone) {
  auto icuStyle = [](Style style) {
    switch (style) {
      case Style::none:
        return icu::DateFormat::kNone;
      case Style::short_:
        return icu::DateFormat::kShort;
      case Style::medium:
        return icu::DateFormat::kMedium;
    }
    return icu::DateFormat::kNone;
  };
  auto impl = std::make_unique<Impl>(std::move(locale), std::move(zone));
  impl->adopt(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle),
                                                      icu_support::toIcu(impl->locale)));
  return DateFormatter(std::move(impl));
}

// Defaulted here, where Impl is complete, as the unique_ptr needs. A moved-from formatter has no
// Impl, so it may only be assigned to or destroyed.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

std::string DateFormatter::stringFromDate(Clock::Wall date) const {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->format) return {};
  icu::UnicodeString out;
  impl_->format->format(icu_support::toUDate(date), out);
  return toUtf8(out);
}

std::optional<Clock::Wall> DateFormatter::dateFromString(std::string_view text) const {
  const auto first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return std::nullopt;
  // For "  9:05 " the first index is 2 and the last 5, so 4 characters remain.
  text = text.substr(first, text.find_last_not_of(" \t\n") - first + 1);

  std::lock_guard lock(impl_->mutex);
  if (!impl_->format) return std::nullopt;
  // Parsing writes into the calendar it is given. A clone keeps one text's fields out of the next
  // call.
  std::unique_ptr<icu::Calendar> calendar(impl_->format->getCalendar()->clone());
  // Without this, fields missing from the pattern would come from whatever time the clone holds.
  calendar->clear();
  if (impl_->defaultDate) {
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(icu_support::toUDate(*impl_->defaultDate), status);
    if (U_FAILURE(status)) return std::nullopt;
  }
  const icu::UnicodeString input = toUnicode(text);
  icu::ParsePosition position(0);
  // Only the fields found in the text are overwritten. With "H:mm" and a default date of 5 March
  // 10:20:30, "9:05" gives 5 March 09:05:30.
  impl_->format->parse(input, *calendar, position);
  // ICU is content with a matching prefix: "9:05x" stops at index 4 of 5 and is refused here.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The fields are turned into a time here, so a day that a strict calendar cannot resolve, such
  // as 30 February, shows up as a failed status.
  const UDate parsed = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return icu_support::fromUDate(parsed);
}

void DateFormatter::setDefaultDate(std::optional<Clock::Wall> date) {
  std::lock_guard lock(impl_->mutex);
  impl_->defaultDate = date;
}

std::string DateFormatter::dateFormat() const {
  std::lock_guard lock(impl_->mutex);
  // The cast gives null both for a missing format and for one that has no pattern.
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(impl_->format.get());
  if (simple == nullptr) return {};
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return toUtf8(pattern);
}

// Read without the lock: no method changes the locale or zone of an Impl once it is built. The
// reference lasts as long as that Impl.
const Locale& DateFormatter::locale() const { return impl_->locale; }
const TimeZone& DateFormatter::timeZone() const { return impl_->zone; }

}  // namespace platform
