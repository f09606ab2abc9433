// SPDX-License-Identifier: Apache-2.0
#pragma once

// The values' part of the strict JSON coding (JsonCoding.h includes it with the records' and the
// views' parts; include JsonCoding.h).
//
// Strict JSON coding of records over nlohmann::ordered_json.
//
// Decoding never throws: every decoder yields a value or a DecodeError naming the field that
// failed ("results[2].fieldName"). The rules:
//  - text only from a JSON string, a Boolean only from true/false, a double from any number,
//    a 64-bit integer only from a whole number that fits (1.0 counts, 1.5 and 2^63 do not);
//  - a date (Date, of any size, kept exactly; or a wall time point, clamped to its range) from a
//    number of seconds since 1 January 2001 UTC;
//  - maps with integer keys from objects whose keys are decimal text;
//  - a required field fails when its key is missing; an optional field is absent when its key is
//    missing or null; unknown keys are ignored; the first failure ends the decoding;
//  - string enumerations are an enum class plus one table of (case, raw text); a table with a
//    catch-all case decodes every value it does not recognise (another text, null, a number) as
//    that case, a table without one fails on it.
//  - a record that lists its fields once (a static `fields` member) is coded from that list
//    (JsonRecordCoding.h); any other type through its own `fromJson`/`toJson`.
// Encoding leaves absent optionals out (`JsonObjectWriter::setOrNull` writes null instead, for
// bodies that list every key) and keeps the order in which members are written.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Result.h"

namespace platform {

using Json = nlohmann::ordered_json;

struct DecodeError {
  std::string path;  ///< where decoding failed: "" for the top level, "a.b[2].c" below it
  std::string message;
  /// The records made of the text would cost more than its size allows (JsonView.h): it is refused
  /// as too large, as an answer beyond its bound is.
  bool tooLarge = false;

  /// "path: message", or the message alone at the top level.
  std::string description() const;
  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

/// A decoded value or the error that stopped the decoding.
template <class T>
using DecodeResult = Result<T, DecodeError>;

/// Joins a member name or an index to a path.
std::string jsonPath(const std::string& parent, std::string_view key);
std::string jsonPath(const std::string& parent, std::size_t index);
/// A map's entry, as a step of a path: written without its key, which is data (perhaps a user's),
/// never one of our field names, and may not be logged.
inline constexpr std::string_view kMapEntryStep = "{…}";
/// Joins a map's entry to a path.
inline std::string jsonPathOfEntry(const std::string& parent) { return parent + std::string(kMapEntryStep); }

// ---------------------------------------------------------------------------------------------
// Reading and writing text

/// Nesting depth that the older code's JSON reader accepts.
inline constexpr std::size_t kLegacyJsonMaxDepth = 32;
/// Default nesting limit: deeper input is refused before it is parsed.
inline constexpr std::size_t kDefaultJsonMaxDepth = 256;

/// Whether the text's containers nest deeper than `limit`, counting brackets outside strings. One
/// linear scan that stops as soon as the limit is passed: a guard to run before a recursive parser.
bool jsonNestingExceeds(std::string_view text, std::size_t limit);

struct JsonParseOptions {
  bool allowFragments = false;  ///< accept a top-level value that is no object or array
  std::size_t maxDepth = kDefaultJsonMaxDepth;
};

/// Parses UTF-8 JSON text. Fails on malformed text, trailing garbage, nesting deeper than
/// `maxDepth`, and (unless fragments are allowed) on a top level that is no object or array; fails as
/// `tooLarge` where the tree would take more than the text's budget (recordBudget, JsonView.h).
DecodeResult<Json> parseJson(std::string_view text, JsonParseOptions options = {});
/// `parseJson` through the JSON library's own parser alone: the same value or error, without the
/// fast reading of a JsonView (which `parseJson` tries first). For checks of one road against the other.
DecodeResult<Json> parseJsonTree(std::string_view text, JsonParseOptions options = {});

struct JsonWriteOptions {
  bool pretty = false;
  bool allowFragments = false;
};

/// True when `value` can be written: finite numbers only and, unless fragments are allowed, an
/// object or array at the top level.
bool isValidJson(const Json& value, bool allowFragments = false);

/// How the platform writes every JSON text (bodies, settings files, logs): text that is not UTF-8
/// (a typed byte, a server's answer) is written with U+FFFD in place of each invalid sequence, in
/// values and keys alike; nothing is thrown. `indent` as nlohmann's dump (-1: compact).
template <class BasicJson>
std::string dumpJson(const BasicJson& value, int indent = -1) {
  return value.dump(indent, ' ', false, BasicJson::error_handler_t::replace);
}

/// Compact (or pretty-printed) text through `dumpJson`; no value when `value` is not valid JSON.
std::optional<std::string> writeJson(const Json& value, JsonWriteOptions options = {});

/// Adds a member to an object whose keys are known to differ from `key` (an encoded map's): unlike
/// setting it by key, which looks through every member first, it costs the same at any size.
inline void appendJsonMember(Json& object, std::string key, Json value) {
  object.get_ref<Json::object_t&>().emplace_back(std::move(key), std::move(value));
}

// ---------------------------------------------------------------------------------------------
// String enumerations

/// Specialise for each string enumeration:
///   template <> struct RawEnumTable<Kind> {
///     static constexpr std::array cases{std::pair{Kind::a, std::string_view{"a"}}, ...};
///     static constexpr Kind fallback = Kind::unknown;  // only where a catch-all exists
///   };
template <class E>
struct RawEnumTable;

template <class E>
concept RawEnum = std::is_enum_v<E> && requires { RawEnumTable<E>::cases; };

template <class E>
concept FallbackEnum = RawEnum<E> && requires {
  { RawEnumTable<E>::fallback } -> std::convertible_to<E>;
};

template <RawEnum E>
constexpr std::string_view rawValue(E value) {
  for (const auto& [c, text] : RawEnumTable<E>::cases) {
    if (c == value) return text;
  }
  return {};
}

namespace json_detail {
/// Whether two keys or enumeration texts are the same, compared here rather than by a call to
/// memcmp: they are short, and a record's reading compares one per member. (Inlined by force: left
/// to itself the compiler calls it, once per member, from the field lookup.)
[[gnu::always_inline]] inline bool sameKey(std::string_view a, std::string_view b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  const auto word = [](const char* at) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  const auto half = [](const char* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  if (size >= 8) {
    // Whole words, then the last eight bytes (which may overlap the words before them).
    for (std::size_t at = 0; at + 8 < size; at += 8) {
      if (word(a.data() + at) != word(b.data() + at)) return false;
    }
    return word(a.data() + size - 8) == word(b.data() + size - 8);
  }
  if (size >= 4) return half(a.data()) == half(b.data()) && half(a.data() + size - 4) == half(b.data() + size - 4);
  for (std::size_t at = 0; at < size; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

}  // namespace json_detail

/// The case whose raw text is exactly `text` (case-sensitive), or no value. (An enumeration can
/// have dozens of cases of one length.)
template <RawEnum E>
constexpr std::optional<E> enumFromRawValue(std::string_view text) {
  for (const auto& [c, raw] : RawEnumTable<E>::cases) {
    if (std::is_constant_evaluated() ? raw == text : json_detail::sameKey(raw, text)) return c;
  }
  return std::nullopt;
}

/// The catch-all rule: a JSON string naming a case gives that case; anything else gives the
/// catch-all case.
template <FallbackEnum E>
E decodeWithFallback(const Json& json) {
  if (json.is_string()) {
    if (auto value = enumFromRawValue<E>(json.get_ref<const Json::string_t&>())) return *value;
  }
  return RawEnumTable<E>::fallback;
}

/// The value when present, else the type's catch-all case.
template <FallbackEnum E>
constexpr E valueOrFallback(const std::optional<E>& value) {
  return value.value_or(RawEnumTable<E>::fallback);
}

// ---------------------------------------------------------------------------------------------
// Coding of values

/// How a type is read from and written to JSON. Specialised below for the basic types and
/// containers; any other type T codes through its own members
///   static DecodeResult<T> fromJson(const Json& json, const std::string& path);
///   Json toJson() const;
/// A coding may also decode from `Json&&`: it then takes what it can from the tree and may
/// leave the tree changed (lists release each element once it is decoded, so that a large tree
/// shrinks while the records grow). The result and the errors are the same as from `const Json&`.
template <class T, class Enable = void>
struct JsonCoding {
  static DecodeResult<T> decode(const Json& json, const std::string& path) { return T::fromJson(json, path); }
  /// Uses `T::fromJson(Json&&, path)` where T has one.
  static DecodeResult<T> decode(Json&& json, const std::string& path) { return T::fromJson(std::move(json), path); }
  static Json encode(const T& value) { return value.toJson(); }
};

template <class T>
DecodeResult<T> decodeJson(const Json& json, const std::string& path = {}) {
  return JsonCoding<T>::decode(json, path);
}

/// Decodes from a tree the caller gives up: the tree is left in an unspecified state.
template <class T>
DecodeResult<T> decodeJson(Json&& json, const std::string& path = {}) {
  return JsonCoding<T>::decode(std::move(json), path);
}

template <class T>
Json encodeJson(const T& value) {
  return JsonCoding<T>::encode(value);
}

/// Texts up to this size that the reading without a tree refuses are decoded through the tree, which
/// names the failing field and decides the few texts the other reading leaves to it; a longer one
/// would cost a tree many times its size for that. (An error answer's body, which is read as the
/// record the request expects, is bounded well below it.)
inline constexpr std::size_t kTreeDecodedTextBytes = std::size_t{64} << 10;

/// Parses `text` (an object or array at the top level) and decodes it as T: the same value or
/// error as `decodeJson<T>(parseJson(text, options))`, read without the tree where it can be
/// (JsonViewDecoding.h); refused as `tooLarge` where what either road made passed the text's budget.
/// A text longer than `kTreeDecodedTextBytes` that this reading refuses fails
/// with the parser's error, or with one saying that it does not hold a T, and is never made a tree.
template <class T>
DecodeResult<T> decodeJsonText(std::string_view text, JsonParseOptions options = {});

namespace json_detail {
/// The failure of a long text that the reading without a tree refused: the parser's error when it is
/// no JSON, else that it does not hold the value expected (at once when the reading found it JSON),
/// where the reading `refused` it. Builds nothing.
DecodeError undecodedLongText(std::string_view text, const JsonParseOptions& options, bool json,
                              const std::optional<DecodeError>& refused);
/// The failure of a text whose records would cost more than it may.
DecodeError tooLargeText(std::size_t bytes);
DecodeError typeError(const std::string& path, std::string_view expected, const Json& found);
std::optional<std::int64_t> wholeInt64(const Json& json);
/// The same rule for a number read as unsigned or as a double.
std::optional<std::int64_t> int64FromUnsigned(std::uint64_t value);
std::optional<std::int64_t> int64FromDouble(double value);
std::optional<std::int64_t> parseDecimalInt64(std::string_view text);
}  // namespace json_detail

template <>
struct JsonCoding<bool> {
  static DecodeResult<bool> decode(const Json& json, const std::string& path) {
    if (!json.is_boolean()) return json_detail::typeError(path, "a Boolean", json);
    return json.get<bool>();
  }
  static Json encode(bool value) { return value; }
};

template <>
struct JsonCoding<std::string> {
  static DecodeResult<std::string> decode(const Json& json, const std::string& path) {
    if (!json.is_string()) return json_detail::typeError(path, "text", json);
    return json.get<std::string>();
  }
  static Json encode(const std::string& value) { return value; }
};

template <>
struct JsonCoding<std::int64_t> {
  static DecodeResult<std::int64_t> decode(const Json& json, const std::string& path) {
    auto value = json_detail::wholeInt64(json);
    if (!value) return json_detail::typeError(path, "a whole number that fits in 64 bits", json);
    return *value;
  }
  static Json encode(std::int64_t value) { return value; }
};

template <>
struct JsonCoding<int> {
  static DecodeResult<int> decode(const Json& json, const std::string& path) {
    auto value = json_detail::wholeInt64(json);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) {
      return json_detail::typeError(path, "a whole number that fits in 32 bits", json);
    }
    return static_cast<int>(*value);
  }
  static Json encode(int value) { return value; }
};

template <>
struct JsonCoding<double> {
  static DecodeResult<double> decode(const Json& json, const std::string& path) {
    if (!json.is_number()) return json_detail::typeError(path, "a number", json);
    return json.get<double>();
  }
  static Json encode(double value) { return value; }
};

/// The platform's date: a number of seconds since the reference date, 1 January 2001 00:00:00
/// UTC, of any size, kept as it is.
template <>
struct JsonCoding<Date> {
  static DecodeResult<Date> decode(const Json& json, const std::string& path) {
    if (!json.is_number()) return json_detail::typeError(path, "a number of seconds since 2001", json);
    return Date{json.get<double>()};
  }
  static Json encode(const Date& value) { return value.secondsSinceReferenceDate; }
};

/// A wall time point: a number of seconds since the reference date,
/// 1 January 2001 00:00:00 UTC. Values beyond what a time point holds are clamped.
template <>
struct JsonCoding<Clock::Wall> {
  static DecodeResult<Clock::Wall> decode(const Json& json, const std::string& path);
  static Json encode(const Clock::Wall& value);
};

/// Any JSON value, kept as it is.
template <>
struct JsonCoding<Json> {
  static DecodeResult<Json> decode(const Json& json, const std::string&) { return json; }
  static DecodeResult<Json> decode(Json&& json, const std::string&) { return std::move(json); }
  static Json encode(const Json& value) { return value; }
};

template <RawEnum E>
struct JsonCoding<E> {
  static DecodeResult<E> decode(const Json& json, const std::string& path) {
    if constexpr (FallbackEnum<E>) {
      return decodeWithFallback<E>(json);
    } else {
      if (json.is_string()) {
        if (auto value = enumFromRawValue<E>(json.get_ref<const Json::string_t&>())) return *value;
        // The value is the answer's, perhaps a secret: it is not quoted.
        return DecodeError{path, "expected a known value"};
      }
      return json_detail::typeError(path, "text", json);
    }
  }
  static Json encode(E value) { return std::string(rawValue(value)); }
};

/// A value that may be null (elements of lists and maps); null when absent.
template <class T>
struct JsonCoding<std::optional<T>> {
  static DecodeResult<std::optional<T>> decode(const Json& json, const std::string& path) {
    return decodeFrom(json, path);
  }
  static DecodeResult<std::optional<T>> decode(Json&& json, const std::string& path) { return decodeFrom(json, path); }
  static Json encode(const std::optional<T>& value) { return value ? JsonCoding<T>::encode(*value) : Json(nullptr); }

 private:
  // J is Json (the tree may be taken from) or const Json.
  template <class J>
  static DecodeResult<std::optional<T>> decodeFrom(J& json, const std::string& path) {
    if (json.is_null()) return std::optional<T>{};
    auto value = JsonCoding<T>::decode(static_cast<J&&>(json), path);
    if (!value) return value.error();
    return std::optional<T>{std::move(value).value()};
  }
};

template <class T>
struct JsonCoding<std::vector<T>> {
  static DecodeResult<std::vector<T>> decode(const Json& json, const std::string& path) {
    return decodeFrom(json, path);
  }
  /// Releases each element's subtree once it is decoded.
  static DecodeResult<std::vector<T>> decode(Json&& json, const std::string& path) { return decodeFrom(json, path); }
  static Json encode(const std::vector<T>& values) {
    Json out = Json::array();
    for (const auto& v : values) out.push_back(JsonCoding<T>::encode(v));
    return out;
  }

 private:
  // J is Json (the tree may be taken from) or const Json.
  template <class J>
  static DecodeResult<std::vector<T>> decodeFrom(J& json, const std::string& path) {
    if (!json.is_array()) return json_detail::typeError(path, "a list", json);
    std::vector<T> out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
      auto element = JsonCoding<T>::decode(static_cast<J&&>(json[i]), jsonPath(path, i));
      if (!element) return element.error();
      out.push_back(std::move(element).value());
      if constexpr (!std::is_const_v<J>) json[i] = nullptr;
    }
    return out;
  }
};

template <class V>
struct JsonCoding<std::map<std::string, V>> {
  static DecodeResult<std::map<std::string, V>> decode(const Json& json, const std::string& path) {
    if (!json.is_object()) return json_detail::typeError(path, "an object", json);
    std::map<std::string, V> out;
    for (const auto& [key, element] : json.items()) {
      auto value = JsonCoding<V>::decode(element, jsonPathOfEntry(path));
      if (!value) return value.error();
      out.insert_or_assign(key, std::move(value).value());
    }
    return out;
  }
  static Json encode(const std::map<std::string, V>& values) {
    Json out = Json::object();
    for (const auto& [k, v] : values) appendJsonMember(out, k, JsonCoding<V>::encode(v));
    return out;
  }
};

/// A map with integer keys, written as an object whose keys are decimal text.
template <class V>
struct JsonCoding<std::map<std::int64_t, V>> {
  static DecodeResult<std::map<std::int64_t, V>> decode(const Json& json, const std::string& path) {
    if (!json.is_object()) return json_detail::typeError(path, "an object", json);
    std::map<std::int64_t, V> out;
    for (const auto& [key, element] : json.items()) {
      auto number = json_detail::parseDecimalInt64(key);
      if (!number) return DecodeError{jsonPathOfEntry(path), "key is not a decimal 64-bit integer"};
      auto value = JsonCoding<V>::decode(element, jsonPathOfEntry(path));
      if (!value) return value.error();
      out.insert_or_assign(*number, std::move(value).value());
    }
    return out;
  }
  static Json encode(const std::map<std::int64_t, V>& values) {
    Json out = Json::object();
    for (const auto& [k, v] : values) appendJsonMember(out, std::to_string(k), JsonCoding<V>::encode(v));
    return out;
  }
};

// ---------------------------------------------------------------------------------------------
// Records

/// A member that may hold no value: std::optional, or a type like it (a value on the heap) that
/// names its `value_type`. In records it is coded as an optional field.
template <class O>
concept OptionalMember = requires(O& o, const O& c) {
  typename O::value_type;
  { c.has_value() } -> std::convertible_to<bool>;
  o.reset();
  *c;
  o = std::declval<typename O::value_type>();
};

/// An optional member whose value reads null as a value of its own (`static constexpr bool
/// readsNull = true`); for any other, null is absent.
template <class O>
concept NullReadingMember = OptionalMember<O> && requires { requires O::readsNull; };

/// Reads the members of one JSON object. The first failure is kept and later reads do nothing,
/// so a decoder reads every field and then returns `finish(record)`.
class JsonObjectReader {
 public:
  JsonObjectReader(const Json& json, std::string path);
  /// Members are decoded from `Json&&`, so their codings may take from the tree, which the
  /// caller gives up and keeps alive while reading. Each key is to be read once.
  JsonObjectReader(Json&& json, std::string path);

  bool ok() const { return !error_; }
  const std::optional<DecodeError>& error() const { return error_; }
  const std::string& path() const { return path_; }
  /// The member, or nullptr when the key is missing (or the reader has failed).
  const Json* find(std::string_view key) const;

  /// Missing key: fails. Otherwise the value's own coding decides (null fails unless the type
  /// accepts it, as an enumeration with a catch-all case does).
  template <class T>
  JsonObjectReader& required(std::string_view key, T& out) {
    if (!ok()) return *this;
    const Json* member = find(key);
    if (!member) {
      error_ = DecodeError{jsonPath(path_, key), "missing key"};
      return *this;
    }
    return read(*member, key, out);
  }

  /// Missing key or null: absent.
  template <OptionalMember O>
  JsonObjectReader& optional(std::string_view key, O& out) {
    if (!ok()) return *this;
    const Json* member = find(key);
    if (!member || (member->is_null() && !NullReadingMember<O>)) {
      out.reset();
      return *this;
    }
    typename O::value_type value{};
    read(*member, key, value);
    if (ok()) out = std::move(value);
    return *this;
  }

  /// Fails the reader with a message about `key` (for checks the codings cannot express).
  void fail(std::string_view key, std::string message);

  template <class T>
  DecodeResult<T> finish(T value) const {
    if (error_) return *error_;
    return value;
  }

 private:
  template <class T>
  JsonObjectReader& read(const Json& member, std::string_view key, T& out) {
    // `taken_` is the same tree as `json_`, so the member may be taken from through it.
    auto value = taken_ ? JsonCoding<T>::decode(std::move(const_cast<Json&>(member)), jsonPath(path_, key))
                        : JsonCoding<T>::decode(member, jsonPath(path_, key));
    if (value) {
      out = std::move(value).value();
    } else {
      error_ = value.error();
    }
    return *this;
  }

  const Json& json_;
  bool taken_ = false;
  std::string path_;
  std::optional<DecodeError> error_;
};

/// Builds one JSON object, members in the order they are set.
class JsonObjectWriter {
 public:
  template <class T>
  JsonObjectWriter& set(std::string_view key, const T& value) {
    object_[std::string(key)] = JsonCoding<T>::encode(value);
    return *this;
  }
  /// Absent values are left out.
  template <OptionalMember O>
  JsonObjectWriter& set(std::string_view key, const O& value) {
    if (value) set(key, *value);
    return *this;
  }
  /// Absent values are written as null.
  template <class T>
  JsonObjectWriter& setOrNull(std::string_view key, const std::optional<T>& value) {
    object_[std::string(key)] = JsonCoding<std::optional<T>>::encode(value);
    return *this;
  }

  const Json& json() const { return object_; }
  Json take() { return std::move(object_); }

 private:
  Json object_ = Json::object();
};

}  // namespace platform
