// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/LessonScheduleHour.h"

#include <cctype>

namespace brenvoldkit {

namespace {

// Parses a time of day by checking the shape of the text before converting it. The cast to
// unsigned char matters because std::isdigit is undefined for negative char values.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::optional<LessonScheduleHour::TimeOfDay> LessonScheduleHour::parseTimeOfDay(
    const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string& s = *text;
  const auto colon = s.find(':');
  // The colon must follow one or two characters and be followed by exactly two. "9:05" passes with
  // colon 1 and size 4; "09:5" fails, as colon 2 needs size 5.
  if (colon == std::string::npos || colon < 1 || colon > 2 || s.size() != colon + 3) return std::nullopt;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Also refuses signs, spaces and a second colon, so std::stoi below gets one or two digits and
    // cannot throw.
    if (i != colon && !isDigit(s[i])) return std::nullopt;
  }
  const int hour = std::stoi(s.substr(0, colon));
  const int minute = std::stoi(s.substr(colon + 1));
  if (hour > 23 || minute > 59) return std::nullopt;
  return TimeOfDay{hour, minute};
}

}  // namespace brenvoldkit
