// SPDX-License-Identifier: Apache-2.0
#pragma once

// Decoding straight from a JsonView (included by JsonCoding.h): the same rules as the codings over
// a tree, without building one. Records that list their fields are read member by member in the
// order of the text, each key matched against the field list without allocating; containers,
// enumerations and the basic types are read from the view; any other type gets the tree of its
// own value and its usual coding.
//
// A reading either gives exactly the value the tree's coding gives or refuses. It refuses on every
// failure and wherever the two could differ (a key repeated in a record); `decodeJsonText` then
// decodes through the tree, which names the failing field. Errors thus stay as they were, and the
// path of a field is only ever built on the tree's road.

#include <bitset>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/JsonView.h"

namespace platform {

namespace json_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class V>
struct IsStringMap<std::map<std::string, V>> : std::true_type {};
template <class T>
struct IsIntegerMap : std::false_type {};
template <class V>
struct IsIntegerMap<std::map<std::int64_t, V>> : std::true_type {};
template <class T>
struct IsSharedRecord : std::false_type {};
template <FieldListRecord R>
struct IsSharedRecord<std::shared_ptr<R>> : std::true_type {};

/// Fields a record may list for the view's reading (more fall back to the tree).
inline constexpr std::size_t kMaxViewFields = 128;

template <class T>
bool readView(const JsonView& view, T& out);

template <FieldListRecord R>
bool readRecordView(const JsonView& view, R& record) {
  if (view.kind() != JsonView::Kind::object) return false;
  std::bitset<kMaxViewFields> seen;
  bool ok = true;
  JsonMemberCursor members(view);
  std::string_view key;
  JsonView value;
  while (ok && members.next(key, value)) {
    std::size_t index = 0;
    bool matched = false;
    R::fields(record, [&](std::string_view name, auto& field) {
      const std::size_t at = index++;
      if (matched || name.size() != key.size() || name != key) return;
      matched = true;
      // A repeated key: the tree keeps the last value only; leave such text to it.
      if (at >= kMaxViewFields || seen.test(at)) {
        ok = false;
        return;
      }
      seen.set(at);
      using Field = std::decay_t<decltype(field)>;
      if constexpr (OptionalMember<Field>) {
        ok = readView(value, field);
      } else {
        ok = readView(value, field);
      }
    });
  }
  if (!ok) return false;
  // Keys not in the text: a required field fails, an optional one is absent.
  std::size_t index = 0;
  R::fields(record, [&](std::string_view, auto& field) {
    const std::size_t at = index++;
    if (at < kMaxViewFields && seen.test(at)) return;
    if constexpr (OptionalMember<std::decay_t<decltype(field)>>) {
      field.reset();
    } else {
      ok = false;
    }
  });
  return ok;
}

template <class T>
bool readView(const JsonView& view, T& out) {
  using Kind = JsonView::Kind;
  if constexpr (std::is_same_v<T, bool>) {
    if (view.kind() != Kind::boolean) return false;
    out = view.boolean();
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (view.kind() != Kind::string) return false;
    out.assign(view.string());
    return true;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return view.wholeInt64(out);
  } else if constexpr (std::is_same_v<T, int>) {
    std::int64_t value = 0;
    if (!view.wholeInt64(value) || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int>(value);
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (!view.isNumber()) return false;
    out = view.number();
    return true;
  } else if constexpr (RawEnum<T>) {
    if (view.kind() == Kind::string) {
      if (auto value = enumFromRawValue<T>(view.string())) {
        out = *value;
        return true;
      }
    }
    if constexpr (FallbackEnum<T>) {
      out = RawEnumTable<T>::fallback;
      return true;
    } else {
      return false;
    }
  } else if constexpr (OptionalMember<T>) {
    if (view.isNull()) {
      out.reset();
      return true;
    }
    if constexpr (requires { out.emplace(); }) {
      return readView(view, out.emplace());
    } else {
      typename T::value_type value{};
      if (!readView(view, value)) return false;
      out = std::move(value);
      return true;
    }
  } else if constexpr (IsVector<T>::value) {
    if (view.kind() != Kind::array) return false;
    out.clear();
    out.reserve(view.size());
    JsonElementCursor elements(view);
    JsonView element;
    while (elements.next(element)) {
      if (!readView(element, out.emplace_back())) return false;
    }
    return true;
  } else if constexpr (IsStringMap<T>::value || IsIntegerMap<T>::value) {
    if (view.kind() != Kind::object) return false;
    out.clear();
    JsonMemberCursor members(view);
    std::string_view key;
    JsonView value;
    while (members.next(key, value)) {
      typename T::mapped_type decoded{};
      if (!readView(value, decoded)) return false;
      if constexpr (IsStringMap<T>::value) {
        out.insert_or_assign(std::string(key), std::move(decoded));
      } else {
        auto number = parseDecimalInt64(key);
        if (!number) return false;
        out.insert_or_assign(*number, std::move(decoded));
      }
    }
    return true;
  } else if constexpr (IsSharedRecord<T>::value) {
    auto record = std::make_shared<typename T::element_type>();
    if (!readRecordView(view, *record)) return false;
    out = std::move(record);
    return true;
  } else if constexpr (FieldListRecord<T>) {
    return readRecordView(view, out);
  } else {
    // Dates, JSON values and records with a coding of their own read their value's tree.
    auto decoded = JsonCoding<T>::decode(view.toJson(), std::string());
    if (!decoded) return false;
    out = std::move(decoded).value();
    return true;
  }
}

}  // namespace json_detail

template <class T>
DecodeResult<T> decodeJsonText(std::string_view text, JsonParseOptions options) {
  if constexpr (std::is_default_constructible_v<T> && std::is_move_assignable_v<T>) {
    std::optional<T> decoded;
    withJsonView(text, options, [&decoded](const JsonView& root) {
      T value{};
      if (json_detail::readView(root, value)) decoded.emplace(std::move(value));
    });
    if (decoded) return *std::move(decoded);
  }
  auto parsed = parseJson(text, options);
  if (!parsed) return parsed.error();
  return decodeJson<T>(std::move(parsed).value());
}

}  // namespace platform
