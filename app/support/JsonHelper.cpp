// SPDX-License-Identifier: Apache-2.0
#include "app/support/JsonHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "app/support/OrderedDictionary.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TimeZone.h"

namespace brenvold {
namespace {

using Json = nlohmann::json;
// Reads single members out of parsed JSON as texts, numbers, flags or dates, and writes JSON trees
// back out as text. A getter finds its member through valueFor and converts it; several of the
// conversions are also open to callers that already hold the value. Missing keys and unexpected
// kinds end in a default or an empty optional, not in an exception. The localized lookup also
// depends on process-wide state behind a mutex, and the writers share one routine that checks kind
// and depth before it dumps.
constexpr int kMaxDepth = 32;

// The pointer leads into `json` itself, so it holds only while that object lives unchanged. A
// member whose value is JSON null still gives a pointer; nullptr means that there is no such key
// or no object.
const Json* valueFor(const Json& json, std::string_view key) {
  if (!json.is_object()) return nullptr;
  auto it = json.find(key);
  return it == json.end() ? nullptr : &*it;
}

// Booleans pass as numbers here, so code behind this test has to deal with a boolean before it
// calls a number conversion.
bool isNumber(const Json& value) { return value.is_number() || value.is_boolean(); }

// The read position stays ahead of the write position, so bytes move left within one buffer. For
// "a&amp;b" the '&' goes to index 1, the tail moves from index 6 to index 2, and the size drops
// from 7 to 3. The search resumes behind each match, so "&amp;amp;" becomes "&amp;" and is not
// decoded twice.
std::string replaceAmpersandEntities(std::string text) {
  // In one pass, each byte moved once (a replace per entity moves the rest of the text each time).
  std::size_t at = text.find("&amp;");
  if (at == std::string::npos) return text;
  std::size_t written = at;
  while (at != std::string::npos) {
    text[written++] = '&';
    const std::size_t from = at + 5;
    at = text.find("&amp;", from);
    const std::size_t to = at == std::string::npos ? text.size() : at;
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to),
              text.begin() + static_cast<std::ptrdiff_t>(written));
    written += to - from;
  }
  text.resize(written);
  return text;
}

// A number's text follows its stored type: integer 5 gives "5", floating 5.0 gives "5.0". Booleans
// are caught first because dump would write true or false.
std::string decimalText(const Json& number) {
  if (number.is_boolean()) return number.get<bool>() ? "1" : "0";
  return number.dump();
}

// Casting a double outside the range of Int is undefined, so the limits are tested first. Using >=
// matters for 64 bits, where the largest Int has no exact double and rounds up to 2^63. NaN fails
// both comparisons and needs its own line.
template <class Int>
Int truncated(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (value >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// An integer beyond the range of Int gives the nearest limit, never a wrapped value.
template <class Int>
Int numberAs(const Json& number) {
  if (number.is_boolean()) return number.get<bool>() ? 1 : 0;
  // is_number_integer is also true for unsigned values, so this branch must come first: read as
  // signed, a value above the signed 64-bit maximum would turn negative. For 32 bits, 3000000000
  // gives 2147483647.
  if (number.is_number_unsigned()) {
    const auto value = number.get<std::uint64_t>();
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    return value > max ? std::numeric_limits<Int>::max() : static_cast<Int>(value);
  }
  if (number.is_number_integer()) {
    constexpr std::int64_t min = std::numeric_limits<Int>::min();
    constexpr std::int64_t max = std::numeric_limits<Int>::max();
    // The clamp runs in 64 bits, before the narrowing: -3000000000 read as 32 bits gives
    // -2147483648.
    return static_cast<Int>(std::clamp(number.get<std::int64_t>(), min, max));
  }
  return truncated<Int>(number.get<double>());
}

// The library's conversion to double throws for a boolean, hence the separate case.
double numberAsDouble(const Json& number) {
  if (number.is_boolean()) return number.get<bool>() ? 1 : 0;
  return number.get<double>();
}

// The root counts as depth 1 and scalars do not count, so 32 containers inside one another pass
// and a 33rd, even an empty one, is too deep. The walk stops there, which also bounds its own
// recursion.
template <class J>
bool nestsTooDeep(const J& value, int depth = 1) {
  if (!value.is_structured()) return false;
  if (depth > kMaxDepth) return true;
  for (const auto& element : value) {
    if (nestsTooDeep(element, depth + 1)) return true;
  }
  return false;
}

// Three kinds of failure meet in one log line: a scalar root, too much nesting, and an exception
// from dump, which the library throws for text that is not valid UTF-8. Depth is checked first
// because dump itself recurses through the nesting.
template <class J>
std::optional<std::string> write(const J& value, int indent, const char* failure) {
  std::string error;
  if (!value.is_object() && !value.is_array()) {
    error = std::string("not a dictionary or array but ") + value.type_name();
  } else if (nestsTooDeep(value)) {
    error = "nested deeper than 32 levels";
  } else {
    try {
      return value.dump(indent);
    } catch (const nlohmann::json::exception& e) {
      error = e.what();
    }
  }
  platform::Log::error("json", failure + error);
  return std::nullopt;
}

// `resolved` tells "not looked up yet" from "looked up, but absent", since both optionals may stay
// empty. Hold the mutex to read or write the other members.
struct Localization {
  std::mutex mutex;
  bool resolved = false;
  std::optional<std::string> language;
  std::optional<std::string> developmentRegion;
};

// Built on first use, which the language makes thread-safe.
Localization& localization() {
  static Localization state;
  return state;
}

}  // namespace

std::optional<std::string> JsonHelper::getStringFromJson(const Json& json, std::string_view key) {
  const Json* value = valueFor(json, key);
  if (!value) return std::nullopt;
  return stringFromValue(*value);
}

std::optional<std::string> JsonHelper::stringFromValue(const Json& value) {
  if (value.is_string()) return replaceAmpersandEntities(value.get<std::string>());
  if (isNumber(value)) return decimalText(value);
  if (value.is_object()) {
    auto message = value.find("message");
    if (message != value.end() && message->is_string()) return message->get<std::string>();
  }
  return std::nullopt;
}

std::string JsonHelper::replacingAmpersandEntities(std::string text) {
  return replaceAmpersandEntities(std::move(text));
}

std::optional<std::string> JsonHelper::getFirstLocalizedStringFromJson(const Json& json, std::string_view key) {
  const Json* value = valueFor(json, key);
  if (!value) return std::nullopt;
  if (value->is_string()) return replaceAmpersandEntities(value->get<std::string>());
  // The library's objects keep their keys sorted, so the first key is the smallest: {"fr": "b",
  // "de": "a"} gives "a". Its value gets the full string reading, so a number there becomes text
  // as well.
  if (value->is_object() && !value->empty()) return getStringFromJson(*value, value->begin().key());
  return std::nullopt;
}

std::optional<std::string> JsonHelper::getLocalizedStringFromJson(const Json& json, std::string_view key,
                                                                  const Json& localizationTable) {
  auto textKey = getStringFromJson(json, key);
  if (!textKey) return std::nullopt;
  std::optional<std::string> language;
  std::optional<std::string> region;
  {
    auto& state = localization();
    std::lock_guard lock(state.mutex);
    // Values given through setLocalization count as resolved, so the platform's do not overwrite
    // them.
    if (!state.resolved) {
      state.language = platform::Locale::current().languageCode();
      state.developmentRegion = platform::Bundle::main().developmentRegion();
      state.resolved = true;
    }
    // The copies outlive the lock, so the table lookups run without it and a concurrent
    // setLocalization cannot change the codes halfway.
    language = state.language;
    region = state.developmentRegion;
  }
  // A language without a table, or a table without this text, passes on to the region: with "fr"
  // and "en", a text found only under "en" is still used.
  for (const auto& code : {language, region}) {
    if (!code) continue;
    const Json* table = valueFor(localizationTable, *code);
    if (!table) continue;
    if (auto text = getStringFromJson(*table, *textKey)) return text;
  }
  return textKey;
}

void JsonHelper::setLocalization(std::optional<std::string> language, std::optional<std::string> developmentRegion) {
  auto& state = localization();
  std::lock_guard lock(state.mutex);
  state.language = std::move(language);
  state.developmentRegion = std::move(developmentRegion);
  // Set even when both values are absent; lookups then return the text key untranslated.
  state.resolved = true;
}

std::optional<Json> JsonHelper::getDictionaryFromJson(const Json& json, std::string_view key) {
  const Json* value = valueFor(json, key);
  if (!value || !value->is_object()) return std::nullopt;
  return *value;
}

std::optional<Json> JsonHelper::getArrayFromJson(const Json& json, std::string_view key) {
  const Json* value = valueFor(json, key);
  if (!value) return std::nullopt;
  if (value->is_array()) return *value;
  return Json::array({*value});
}

std::optional<JsonHelper::Date> JsonHelper::getDateFromJson(const Json& json, std::string_view key) {
  const Json* value = valueFor(json, key);
  if (!value || !value->is_string()) return std::nullopt;
  return parseDate(value->get<std::string>());
}

std::optional<Json> JsonHelper::getNumberFromJson(const Json& json, std::string_view key) {
  const Json* value = valueFor(json, key);
  if (!value || !isNumber(*value)) return std::nullopt;
  return *value;
}

std::int32_t JsonHelper::getIntFromJson(const Json& json, std::string_view key) {
  const Json* value = valueFor(json, key);
  return value ? intFromValue(*value) : 0;
}

std::int32_t JsonHelper::intFromValue(const Json& value) {
  if (isNumber(value)) return numberAs<std::int32_t>(value);
  if (value.is_string()) return leadingInt32(value.get<std::string>());
  return 0;
}

std::int64_t JsonHelper::getLongFromJson(const Json& json, std::string_view key) {
  const Json* value = valueFor(json, key);
  if (!value) return 0;
  if (isNumber(*value)) return numberAs<std::int64_t>(*value);
  if (value->is_string()) return leadingInt32(value->get<std::string>());
  return 0;
}

float JsonHelper::getFloatFromJson(const Json& json, std::string_view key) {
  const Json* value = valueFor(json, key);
  return value ? floatFromValue(*value) : 0;
}

float JsonHelper::floatFromValue(const Json& value) {
  if (isNumber(value)) return static_cast<float>(numberAsDouble(value));
  if (value.is_string()) return static_cast<float>(leadingDouble(value.get<std::string>()));
  return 0;
}

bool JsonHelper::getBoolFromJson(const Json& json, std::string_view key, bool defaultValue) {
  const Json* value = valueFor(json, key);
  return value ? boolFromValue(*value).value_or(defaultValue) : defaultValue;
}

std::optional<bool> JsonHelper::boolFromValue(const Json& value) {
  // The test is made on the double, not on a truncated integer, so 0.5 is true.
  if (isNumber(value)) return numberAsDouble(value) != 0;
  // A string settles the answer either way: "true" or "x" gives false, and the caller's default is
  // not used.
  if (value.is_string()) return value.get_ref<const std::string&>() == "X";
  return std::nullopt;
}

double JsonHelper::getDoubleFromJson(const Json& json, std::string_view key, double defaultValue) {
  const Json* value = valueFor(json, key);
  return value ? doubleFromValue(*value).value_or(defaultValue) : defaultValue;
}

std::optional<double> JsonHelper::doubleFromValue(const Json& value) {
  if (isNumber(value)) return numberAsDouble(value);
  // An empty string leaves the caller's default in force; a non-empty one gives whatever
  // leadingDouble makes of it, with no return to the default.
  if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
    return leadingDouble(value.get_ref<const std::string&>());
  }
  return std::nullopt;
}

void JsonHelper::setDateInJson(Json& json, const std::optional<Date>& date, std::string_view key) {
  // Indexing by key would turn a null `json` into an object and throw for other kinds, so anything
  // but an object is left alone.
  if (!date || !json.is_object()) return;
  json[std::string(key)] = formatDate(*date);
}

// Reading and writing share this instance, which parseDate relies on when it compares its input
// with freshly formatted text.
const platform::DateFormatter& JsonHelper::dateFormatter() {
  static const platform::DateFormatter formatter("yyyy'-'MM'-'dd'T'HH':'mm':'ss.SSS'Z'", platform::Locale::posix(),
                                                 platform::TimeZone::gmt());
  return formatter;
}

std::string JsonHelper::formatDate(Date date) { return dateFormatter().stringFromDate(date); }

// Accepts a text only if formatting the parsed date gives back exactly the same characters.
// Rounding has to come before that comparison, as a time slightly below a millisecond could
// otherwise print as the one before.
std::optional<JsonHelper::Date> JsonHelper::parseDate(std::string_view text) {
  auto parsed = dateFormatter().dateFromString(text);
  if (!parsed) return std::nullopt;
  // The pattern has millisecond precision; the reader's floating-point time may be a few ns off.
  Date date = std::chrono::round<std::chrono::milliseconds>(*parsed);
  // Strict like the platform's fixed-format reader: "2024-02-30…" does not roll over into March.
  if (formatDate(date) != text) return std::nullopt;
  return date;
}

// An indent of -1 makes dump write one line without added spaces.
std::optional<std::string> JSONRepresentation(const nlohmann::json& value) {
  return write(value, -1, "-JSONRepresentation failed. Error is: ");
}

std::optional<std::string> JSONRepresentation(const OrderedDictionary& value) {
  return write(value.toJson(), -1, "-JSONRepresentation failed. Error is: ");
}

std::optional<std::string> JSONHumanReadableRepresentation(const nlohmann::json& value) {
  return write(value, 2, "-JSONHumanReadableRepresentation failed. Error trace is: ");
}

std::optional<std::string> JSONHumanReadableRepresentation(const OrderedDictionary& value) {
  return write(value.toJson(), 2, "-JSONHumanReadableRepresentation failed. Error trace is: ");
}

}  // namespace brenvold
