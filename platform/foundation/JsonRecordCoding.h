// SPDX-License-Identifier: Apache-2.0
#pragma once

// JSON coding of records from one list of their fields (included by JsonCoding.h).
//
// A record lists its members once, in the order they are written:
//   template <class Self, class F> static void fields(Self& r, F&& f) { f("uuid", r.uuid); ... }
// `JsonCoding` finds the list by itself, so `decodeJson<R>`, `encodeJson(r)` and every list, map
// or record holding an R code it with no further code. A std::optional member is optional (an
// absent or null key leaves it without value, whatever the record held before; without value it
// is left out when writing; the same for any other OptionalMember); any other member is required (a missing key fails;
// always written). Errors name the failing field's path like every other coding.
//
// A record that cannot be moved (a shared object) travels as std::shared_ptr<R>: decoding makes a
// new object; a null pointer writes null.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/foundation/JsonValueCoding.h"

namespace platform {

namespace json_detail {

/// Stands in for the visitor when asking whether a type lists its fields.
struct FieldProbe {
  template <class V>
  void operator()(std::string_view, V&) const {}
};

}  // namespace json_detail

template <class T>
concept FieldListRecord = requires(T& record) { T::fields(record, json_detail::FieldProbe{}); };

/// Reads the listed fields of `record` from `in` (which may take from its tree).
template <FieldListRecord R>
void readFields(JsonObjectReader& in, R& record) {
  R::fields(record, [&in](std::string_view key, auto& field) {
    if constexpr (OptionalMember<std::decay_t<decltype(field)>>) {
      in.optional(key, field);
    } else {
      in.required(key, field);
    }
  });
}

/// Writes the listed fields of `record`, in list order.
template <FieldListRecord R>
Json writeFields(const R& record) {
  JsonObjectWriter out;
  R::fields(record, [&out](std::string_view key, const auto& field) { out.set(key, field); });
  return out.take();
}

namespace json_detail {
// J is Json (the tree may be taken from) or const Json.
template <FieldListRecord R, class J>
std::optional<DecodeError> decodeFieldsInto(J& json, const std::string& path, R& record) {
  JsonObjectReader in(static_cast<J&&>(json), path);
  readFields(in, record);
  return in.error();
}
}  // namespace json_detail

template <FieldListRecord R>
struct JsonCoding<R> {
  static DecodeResult<R> decode(const Json& json, const std::string& path) { return decodeFrom(json, path); }
  static DecodeResult<R> decode(Json&& json, const std::string& path) { return decodeFrom(json, path); }
  static Json encode(const R& record) { return writeFields(record); }

 private:
  template <class J>
  static DecodeResult<R> decodeFrom(J& json, const std::string& path) {
    R record{};
    if (auto error = json_detail::decodeFieldsInto(json, path, record)) return *std::move(error);
    return record;
  }
};

template <FieldListRecord R>
struct JsonCoding<std::shared_ptr<R>> {
  static DecodeResult<std::shared_ptr<R>> decode(const Json& json, const std::string& path) {
    return decodeFrom(json, path);
  }
  static DecodeResult<std::shared_ptr<R>> decode(Json&& json, const std::string& path) {
    return decodeFrom(json, path);
  }
  static Json encode(const std::shared_ptr<R>& record) { return record ? writeFields(*record) : Json(); }

 private:
  template <class J>
  static DecodeResult<std::shared_ptr<R>> decodeFrom(J& json, const std::string& path) {
    auto record = std::make_shared<R>();
    if (auto error = json_detail::decodeFieldsInto(json, path, *record)) return *std::move(error);
    return record;
  }
};

}  // namespace platform
