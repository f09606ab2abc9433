// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/IcuSupport.h"

#include <cmath>
#include <limits>

#include "platform/foundation/Date.h"

namespace platform::icu_support {

// Converts wall dates to and from ICU's milliseconds since 1970 (1.5 s is 1500.0) and builds ICU
// calendars, null when ICU reports a failure.
UDate toUDate(Clock::Wall date) { return Date::seconds1970(date) * 1000.0; }

Clock::Wall fromUDate(UDate millis) { return Date::fromMilliseconds1970(millis); }

std::unique_ptr<icu::GregorianCalendar> gregorian(const TimeZone& zone, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar adopts the released zone and deletes it.
  auto calendar = std::make_unique<icu::GregorianCalendar>(toIcu(zone).release(), locale, status);
  if (U_FAILURE(status)) return nullptr;
  // Without this, ICU counts days before October 1582 by the Julian calendar.
  calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

}  // namespace platform::icu_support
