// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/DateFormatter.h"

namespace brenvold {

class OrderedDictionary;

/// Getters of the older code over parsed JSON objects: each reads one key and answers a value only
/// when it has the expected kind, with fixed conversions and defaults. JSON booleans count as the
/// numbers 1 and 0. A `json` that is not an object behaves like a missing key. None of them fails.
class JsonHelper {
 public:
  using Json = nlohmann::json;
  using Date = std::chrono::system_clock::time_point;

  /// String: with every "&amp;" replaced by "&"; number: its decimal text; object: its "message"
  /// when that is a string (unchanged); else none.
  static std::optional<std::string> getStringFromJson(const Json& json, std::string_view key);
  /// String (with "&amp;" replaced); non-empty object: the string of its first key; else none.
  static std::optional<std::string> getFirstLocalizedStringFromJson(const Json& json, std::string_view key);
  /// The text key read from `json`, translated through `localization` (language code → text key →
  /// text) for the application's language, then the development region; else the key itself.
  static std::optional<std::string> getLocalizedStringFromJson(const Json& json, std::string_view key,
                                                               const Json& localization);
  static std::optional<Json> getDictionaryFromJson(const Json& json, std::string_view key);
  /// An array as it is; any other present value (null included) wrapped in a one-element array.
  static std::optional<Json> getArrayFromJson(const Json& json, std::string_view key);
  /// A string in the shared format "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" (GMT; the Z is a plain letter).
  static std::optional<Date> getDateFromJson(const Json& json, std::string_view key);
  static std::optional<Json> getNumberFromJson(const Json& json, std::string_view key);
  /// Number: converted to 32 bits (fraction dropped, beyond the range the nearest limit); string:
  /// leading integer, clamped; else 0.
  static std::int32_t getIntFromJson(const Json& json, std::string_view key);
  /// Number: converted to 64 bits (clamped); string: read as a 32-bit integer and widened; else 0.
  static std::int64_t getLongFromJson(const Json& json, std::string_view key);
  static float getFloatFromJson(const Json& json, std::string_view key);
  /// Number: nonzero; string: exactly "X"; else `defaultValue`.
  static bool getBoolFromJson(const Json& json, std::string_view key, bool defaultValue);
  /// Number, or a non-empty string read leniently; else `defaultValue`.
  static double getDoubleFromJson(const Json& json, std::string_view key, double defaultValue);
  /// The same readings of one value (the member a getter finds).
  static std::optional<std::string> stringFromValue(const Json& value);
  static std::int32_t intFromValue(const Json& value);
  static float floatFromValue(const Json& value);
  /// The Boolean and double readings, none where the getters give their default.
  static std::optional<bool> boolFromValue(const Json& value);
  static std::optional<double> doubleFromValue(const Json& value);
  /// The text with every "&amp;" replaced by "&", as the string getters give it.
  static std::string replacingAmpersandEntities(std::string text);
  /// Stores the date in the shared format; an absent date changes nothing.
  static void setDateInJson(Json& json, const std::optional<Date>& date, std::string_view key);

  /// The shared formatter of the date getters: the pattern above, GMT, POSIX locale.
  static const platform::DateFormatter& dateFormatter();
  static std::string formatDate(Date date);
  static std::optional<Date> parseDate(std::string_view text);

  /// The language and development region used by getLocalizedStringFromJson. They are found once
  /// per process (language: the current locale's; region: "en") unless set here first.
  static void setLocalization(std::optional<std::string> language, std::optional<std::string> developmentRegion);
};

/// Compact JSON text of an object or array; none (and a log line) for anything else or for a value
/// nested deeper than 32 levels or holding text that is not UTF-8.
std::optional<std::string> JSONRepresentation(const nlohmann::json& value);
std::optional<std::string> JSONRepresentation(const OrderedDictionary& value);
/// The same in an indented layout.
std::optional<std::string> JSONHumanReadableRepresentation(const nlohmann::json& value);
std::optional<std::string> JSONHumanReadableRepresentation(const OrderedDictionary& value);

}  // namespace brenvold
