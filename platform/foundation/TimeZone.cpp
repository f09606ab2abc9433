// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/TimeZone.h"

#include <memory>
#include <mutex>

#include "platform/foundation/IcuSupport.h"

namespace platform {
namespace {

// Turns zone names and the host's setting into TimeZone values that hold the id ICU reports. Where
// ICU answers with its unknown zone, named() gives no value and current() falls back to GMT. An
// override shared by the whole process comes first in current(), until it is set to no value.
std::mutex currentMutex;
std::optional<TimeZone> currentOverride;

}  // namespace

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu_support::toUnicode(identifier)));
  icu::UnicodeString id;
  zone->getID(id);
  // ICU answers an unknown name with its "Etc/Unknown" zone.
  if (identifier.empty() || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
  return TimeZone(icu_support::toUtf8(id));
}

TimeZone TimeZone::gmt() { return TimeZone("GMT"); }

TimeZone TimeZone::current() {
  {
    // The block ends the lock before ICU inspects the host, so detection does not hold up other
    // callers.
    std::lock_guard lock(currentMutex);
    if (currentOverride) return *currentOverride;
  }
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString id;
  zone->getID(id);
  if (*zone == icu::TimeZone::getUnknown()) return gmt();
  return TimeZone(icu_support::toUtf8(id));
}

void TimeZone::setCurrentForTesting(std::optional<TimeZone> zone) {
  std::lock_guard lock(currentMutex);
  currentOverride = std::move(zone);
}

}  // namespace platform
