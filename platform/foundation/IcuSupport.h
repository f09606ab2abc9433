// SPDX-License-Identifier: Apache-2.0
// Shared by the ICU-backed sources of this folder; not part of the public surface.
#pragma once

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

namespace platform::icu_support {

inline icu::UnicodeString toUnicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

inline icu::Locale toIcu(const Locale& locale) { return icu::Locale(locale.identifier().c_str()); }

inline std::unique_ptr<icu::TimeZone> toIcu(const TimeZone& zone) {
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(toUnicode(zone.identifier())));
}

/// Milliseconds since 1970 as ICU counts them.
UDate toUDate(Clock::Wall date);
Clock::Wall fromUDate(UDate millis);

/// A proleptic Gregorian calendar (no Julian cut-over) in `zone`; nullptr when ICU fails.
std::unique_ptr<icu::GregorianCalendar> gregorian(const TimeZone& zone, const icu::Locale& locale);

}  // namespace platform::icu_support
