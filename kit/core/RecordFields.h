// SPDX-License-Identifier: Apache-2.0
#pragma once

// JSON coding of records from one list of their fields.
//
// A record lists its members once, in declaration order:
//   template <class Self, class F> static void fields(Self& r, F&& f) { f("uuid", r.uuid); ... }
// A std::optional member is optional (absent or null key: no value; left out when writing
// without value); any other member is required (a missing key fails; always written).

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit::record_fields {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

/// Reads the listed fields into `record` and gives it back, or the first failure. Absent optional
/// fields end without value whatever `record` held.
template <class R>
platform::DecodeResult<R> decode(const platform::Json& json, const std::string& path, R record = R{}) {
  platform::JsonObjectReader in(json, path);
  R::fields(record, [&in](std::string_view key, auto& field) {
    if constexpr (IsOptional<std::decay_t<decltype(field)>>::value) {
      in.optional(key, field);
    } else {
      in.required(key, field);
    }
  });
  return in.finish(std::move(record));
}

template <class R>
platform::Json encode(const R& record) {
  platform::JsonObjectWriter out;
  R::fields(record, [&out](std::string_view key, const auto& field) { out.set(key, field); });
  return out.take();
}

}  // namespace brenvoldkit::record_fields

/// Defines `Type::fromJson` and `Type::toJson` over `Type::fields` (in a source file, inside
/// namespace brenvoldkit).
#define BRENVOLD_RECORD_CODING(Type)                                                                \
  platform::DecodeResult<Type> Type::fromJson(const platform::Json& json, const std::string& path) { \
    return record_fields::decode<Type>(json, path);                                                 \
  }                                                                                                 \
  platform::Json Type::toJson() const { return record_fields::encode(*this); }
