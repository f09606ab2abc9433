// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/LessonScheduleSettings.h"

namespace brenvoldkit {

// Builds the JSON from the members that the fields function lists.
platform::Json LessonScheduleSettings::toJson() const { return platform::writeFields(*this); }

}  // namespace brenvoldkit
