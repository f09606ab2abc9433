// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/JsonCoding.h"

#include "platform/foundation/JsonTreeBuilder.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

// Turns JSON text into trees and trees into text, and holds the checks and error texts that the
// value codings share. `parseJson` tries the reading through a JsonView first and hands a refused
// text to `parseJsonTree`, whose parser words the error. On both roads the size verdict is looked
// at before the parse result, because a tree that ran out of room is incomplete.
// `JsonObjectReader` then picks members out of a finished tree and holds on to its first error,
// which turns its later reads into no-ops.
std::string DecodeError::description() const { return path.empty() ? message : path + ": " + message; }

// The empty parent is the top level and gets no leading dot: "" and "name" give "name", while
// "results[2]" and "name" give "results[2].name".
std::string jsonPath(const std::string& parent, std::string_view key) {
  if (parent.empty()) return std::string(key);
  std::string out = parent;
  out += '.';
  out += key;
  return out;
}

// An index takes no dot, even at the top level: "" and 2 give "[2]".
std::string jsonPath(const std::string& parent, std::size_t index) {
  return parent + "[" + std::to_string(index) + "]";
}

namespace json_detail {

namespace {
// Names only the kind of value, so a type error never carries the data itself. Binary and
// discarded values fall to the default.
std::string_view kindName(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a Boolean";
    case Json::value_t::string:
      return "text";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    default:
      return "an unsupported value";
  }
}
}  // namespace

DecodeError typeError(const std::string& path, std::string_view expected, const Json& found) {
  std::string message = "expected ";
  message += expected;
  message += ", found ";
  message += kindName(found);
  return DecodeError{path, std::move(message)};
}

// The comparison is made in unsigned arithmetic before the cast: 9223372036854775807 passes, and
// 9223372036854775808 would come out negative if it were cast.
std::optional<std::int64_t> int64FromUnsigned(std::uint64_t value) {
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> int64FromDouble(double value) {
  // [-2^63, 2^63): both bounds are exact doubles.
  if (!std::isfinite(value) || value != std::trunc(value) || value < -9223372036854775808.0 ||
      value >= 9223372036854775808.0) {
    // NaN, infinities, fractions and values out of range all end here, since casting a double that
    // the integer cannot hold is undefined. 1.0 passes and 1.5 does not.
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

// The tree stores a number in one of three forms, and each needs its own range check; only the
// signed form is known to fit already.
std::optional<std::int64_t> wholeInt64(const Json& json) {
  switch (json.type()) {
    case Json::value_t::number_integer:
      return json.get<std::int64_t>();
    case Json::value_t::number_unsigned:
      return int64FromUnsigned(json.get<std::uint64_t>());
    case Json::value_t::number_float:
      return int64FromDouble(json.get<double>());
    default:
      return std::nullopt;
  }
}

// Leading zeros and a plus sign are accepted, so "+7" and "007" both give 7. An empty text, a lone
// sign, spaces and "1.0" give no value.
std::optional<std::int64_t> parseDecimalInt64(std::string_view text) {
  // An optional sign and at least one decimal digit, nothing else.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // `from_chars` accepts a minus but no plus, so only the minus is put back. Parsing with the sign
  // attached also lets the lowest value through, whose magnitude alone would overflow.
  std::string normalized = negative ? "-" + std::string(digits) : std::string(digits);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
  // The digits were checked above, so what can still fail here is a number beyond 64 bits.
  if (ec != std::errc{} || end != normalized.data() + normalized.size()) return std::nullopt;
  return value;
}

}  // namespace json_detail

namespace {

bool allNumbersFinite(const Json& value) {
  // Iterative walk: values may be nested deeply.
  std::vector<const Json*> pending{&value};
  while (!pending.empty()) {
    const Json* v = pending.back();
    pending.pop_back();
    if (v->is_number_float() && !std::isfinite(v->get<double>())) return false;
    if (v->is_structured()) {
      for (const auto& element : *v) pending.push_back(&element);
    }
  }
  return true;
}

}  // namespace

// Bracket kinds are not matched against each other; that is left to the parser. With a limit of 1,
// "[1]" passes and "[[1]]" stops at its second bracket.
bool jsonNestingExceeds(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        // The character after a backslash is skipped whatever it is, so an escaped quote does not
        // end the string and an escaped backslash does not escape the quote after it.
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth is unsigned: without the test for zero above, a stray closing bracket would wrap
      // it to a huge number, and the next opening one would upset the count.
      --depth;
    }
  }
  return false;
}

DecodeResult<Json> parseJson(std::string_view text, JsonParseOptions options) {
  Json value;
  // Cut short where the meter has no more room; the reading's verdict refuses it then.
  const auto reading =
      withJsonView(text, options, [&value](const JsonView& root) { value = root.toJson(/*bounded=*/true); });
  if (reading.tooLarge) return json_detail::tooLargeText(text.size());
  if (reading.json) return value;
  // What the fast parse refuses, the library's parser refuses too: it names the fault.
  return parseJsonTree(text, options);
}

// The depth scan comes before the parser and needs no memory that grows with the text.
// `undecodedLongText` repeats these checks in the same order and words, so a change here belongs
// there too.
DecodeResult<Json> parseJsonTree(std::string_view text, JsonParseOptions options) {
  if (jsonNestingExceeds(text, options.maxDepth)) {
    return DecodeError{"", "nesting deeper than " + std::to_string(options.maxDepth) + " levels"};
  }
  // The JSON library reads a NUL byte as the end of the text, so "123" then NUL then anything would
  // pass; a raw NUL is never valid JSON (not even inside a string).
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    return DecodeError{"", "unexpected NUL byte at offset " + std::to_string(nul)};
  }
  // Counted as the fast parse's tree is: a text that fails late may have made most of its tree.
  Json value;
  bool parsed = false;
  std::string error;
  const auto verdict = AnswerMeter::measure(json_detail::recordBudget(text.size()), [&](AnswerMeter& meter) {
    json_detail::JsonTreeBuilder builder(value, &meter);
    parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    // The builder lives only inside this lambda, so its message has to be copied out before it
    // goes.
    if (!parsed) error = builder.error();
  });
  // Must come before the test of `parsed`: when the meter runs out, the builder stops the parse by
  // returning false, which looks like a syntax error with an empty message.
  if (verdict.overBudget) return json_detail::tooLargeText(text.size());
  if (!parsed) return DecodeError{"", std::move(error)};
  if (!options.allowFragments && !value.is_structured()) {
    return DecodeError{"", "top-level value is not an object or list"};
  }
  return value;
}

namespace json_detail {

namespace {

/// The events of a parse, heard for its error alone: nothing is built.
class SyntaxCheck {
 public:
  // Returning true tells the parser to go on; false would end the parse without a message.
  bool null() { return value(false); }
  bool boolean(bool) { return value(false); }
  bool number_integer(std::int64_t) { return value(false); }
  bool number_unsigned(std::uint64_t) { return value(false); }
  bool number_float(double, const std::string&) { return value(false); }
  bool string(std::string&) { return value(false); }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) { return value(true); }
  bool key(std::string&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return value(true); }
  bool end_array() { return true; }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    error_ = JsonTreeBuilder::withoutQuotedText(error.what());
    return false;
  }

  const std::string& error() const { return error_; }
  bool structured() const { return structured_; }

 private:
  // Only the first value event sets `structured_`, as it is the top level: for "[1]" the array
  // sets it to true and the 1 leaves it alone.
  bool value(bool structured) {
    if (!seen_) structured_ = structured;
    seen_ = true;
    return true;
  }

  bool seen_ = false;
  bool structured_ = false;
  std::string error_;
};

}  // namespace

// The steps are joined from last to first, so ".name", "[2]", ".results" become
// ".results[2].name", and the leading dot is then dropped. Without steps the error stays empty,
// which `undecodedLongText` treats as no known refusal.
DecodeError refusalError(JsonDocument& document) {
  const auto& refusal = document.refusal();
  if (refusal.steps.empty()) return DecodeError{};
  std::string path;
  for (auto step = refusal.steps.rbegin(); step != refusal.steps.rend(); ++step) path += *step;
  if (path.starts_with('.')) path.erase(0, 1);
  return DecodeError{std::move(path), "expected " + std::string(refusal.expected)};
}

// The closing `true` sets `tooLarge`, by which callers can tell this failure from malformed text.
DecodeError tooLargeText(std::size_t bytes) {
  return DecodeError{"",
                     "a text of " + std::to_string(bytes) + " bytes whose records would take more than " +
                         std::to_string(recordBudget(bytes)) + " bytes",
                     true};
}

DecodeError undecodedLongText(std::string_view text, const JsonParseOptions& options, bool json,
                              const std::optional<DecodeError>& refused) {
  const auto unexpected = [&] {
    const std::string size = "a text of " + std::to_string(text.size()) + " bytes";
    // Keeps the failing field's path and adds the size to its message, as in "expected text in a
    // text of 70000 bytes".
    if (refused && !refused->message.empty()) return DecodeError{refused->path, refused->message + " in " + size};
    return DecodeError{"", size + " that does not hold the value expected"};
  };
  if (json) return unexpected();
  // The faults that `parseJson` finds, in its order.
  if (jsonNestingExceeds(text, options.maxDepth)) {
    return DecodeError{"", "nesting deeper than " + std::to_string(options.maxDepth) + " levels"};
  }
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    return DecodeError{"", "unexpected NUL byte at offset " + std::to_string(nul)};
  }
  SyntaxCheck check;
  if (!Json::sax_parse(text.begin(), text.end(), &check)) return DecodeError{"", check.error()};
  if (!options.allowFragments && !check.structured()) {
    return DecodeError{"", "top-level value is not an object or list"};
  }
  // The text proved to be well-formed JSON after all, so the fault lies in what it holds.
  return unexpected();
}

}  // namespace json_detail

bool isValidJson(const Json& value, bool allowFragments) {
  if (!allowFragments && !value.is_structured()) return false;
  // Neither kind counts as structured, so this test matters only when fragments are allowed.
  if (value.is_discarded() || value.is_binary()) return false;
  return allNumbersFinite(value);
}

// The check comes first because the library would write a NaN or an infinity as null without any
// error.
std::optional<std::string> writeJson(const Json& value, JsonWriteOptions options) {
  if (!isValidJson(value, options.allowFragments)) return std::nullopt;
  return dumpJson(value, options.pretty ? 2 : -1);
}

namespace {
// Seconds from 1 January 1970 to 1 January 2001 UTC: 11323 days of 86400 seconds.
constexpr double kReferenceDateSince1970 = 978307200.0;
}  // namespace

DecodeResult<Clock::Wall> JsonCoding<Clock::Wall>::decode(const Json& json, const std::string& path) {
  if (!json.is_number()) return json_detail::typeError(path, "a number of seconds since 2001", json);
  using Ticks = Clock::Wall::duration;
  // Moves the value to the 1970 epoch, then scales seconds to clock ticks: 0 becomes 978307200
  // seconds, which is 978307200000000000 ticks if a tick is a nanosecond.
  double ticks = (json.get<double>() + kReferenceDateSince1970) * Ticks::period::den / Ticks::period::num;
  constexpr auto kMax = static_cast<double>(std::numeric_limits<Ticks::rep>::max());
  constexpr auto kMin = static_cast<double>(std::numeric_limits<Ticks::rep>::min());
  // The range is settled before rounding, as `llround` has no defined result for a value it cannot
  // hold. The negated test also catches NaN, which gives the maximum.
  if (!(ticks < kMax)) return Clock::Wall::max();
  if (!(ticks > kMin)) return Clock::Wall::min();
  return Clock::Wall{Ticks{static_cast<Ticks::rep>(std::llround(ticks))}};
}

// The inverse of `decode`: the start of 2001 gives 0 and earlier times are negative. The result is
// a double, so very fine ticks may be rounded.
Json JsonCoding<Clock::Wall>::encode(const Clock::Wall& value) {
  return std::chrono::duration<double>(value.time_since_epoch()).count() - kReferenceDateSince1970;
}

// Keeps a reference to the tree, which must outlive the reader. A value that is no object sets the
// error at once, and every later read then leaves its output untouched.
JsonObjectReader::JsonObjectReader(const Json& json, std::string path) : json_(json), path_(std::move(path)) {
  if (!json_.is_object()) error_ = json_detail::typeError(path_, "an object", json_);
}

// Shares the object check of the other constructor. Setting `taken_` is what lets `read` cast away
// const and move members out of the tree.
JsonObjectReader::JsonObjectReader(Json&& json, std::string path)
    : JsonObjectReader(static_cast<const Json&>(json), std::move(path)) {
  taken_ = true;
}

// The pointer leads into the caller's tree. A member holding null is still found, so `required`
// can tell it from a missing key.
const Json* JsonObjectReader::find(std::string_view key) const {
  if (!ok()) return nullptr;
  auto it = json_.find(std::string(key));
  return it == json_.end() ? nullptr : &*it;
}

// A later failure does not replace an earlier one. With the path "items[1]" and the key "end", the
// error names "items[1].end".
void JsonObjectReader::fail(std::string_view key, std::string message) {
  if (ok()) error_ = DecodeError{jsonPath(path_, key), std::move(message)};
}

}  // namespace platform
