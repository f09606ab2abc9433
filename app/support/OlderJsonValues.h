// SPDX-License-Identifier: Apache-2.0
#pragma once

// Field types for records of the older answers, decoded through field lists
// (JsonCoding.h) straight from an answer's bytes. Each reads a value as the
// older getters of JsonHelper read a member, and accepts every JSON value: a
// mistyped member leaves its field empty instead of failing the answer. Use
// them as std::optional members, so that a missing or null member is absent.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonCoding.h"

namespace brenvold {

/// getStringFromJson's reading: a string ("&amp;" replaced), a number's decimal
/// text, an object's "message" string; else none.
struct OlderText {
  std::optional<std::string> value;

  static platform::DecodeResult<OlderText> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderText& out);
};

/// getFirstLocalizedStringFromJson's reading: a string ("&amp;" replaced), or
/// of a non-empty object the text of the member whose key sorts first; else
/// none.
struct OlderLocalizedText {
  std::optional<std::string> value;

  static platform::DecodeResult<OlderLocalizedText> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderLocalizedText& out);
};

/// getIntFromJson's reading: a number (Booleans count as 1 and 0) clamped to 32
/// bits, a string's leading integer; else 0.
struct OlderInt {
  std::int32_t value = 0;

  static platform::DecodeResult<OlderInt> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderInt& out);
};

/// getFloatFromJson's reading: a number, a string's leading number; else 0.
struct OlderFloat {
  float value = 0;

  static platform::DecodeResult<OlderFloat> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderFloat& out);
};

/// getNumberFromJson's reading: a number or Boolean as the older reader's
/// value; else none.
struct OlderNumber {
  std::optional<nlohmann::json> value;

  static platform::DecodeResult<OlderNumber> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderNumber& out);
};

/// The value as the older reader's tree (keys sorted; a repeated key keeps its
/// last value), for the models that still take one.
struct OlderTree {
  nlohmann::json value;

  static platform::DecodeResult<OlderTree> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderTree& out);
};

/// getArrayFromJson's reading as a tree: an array as it is, another value as a
/// one-element array.
struct OlderArrayTree {
  nlohmann::json value;

  static platform::DecodeResult<OlderArrayTree> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderArrayTree& out);
};

/// getArrayFromJson's reading as compact JSON text (the tree's dump), for a field that is kept but
/// seldom read: an array of plain strings is written straight from the answer, without a tree.
struct OlderArrayText {
  std::string value;

  static platform::DecodeResult<OlderArrayText> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderArrayText& out);
};

/// A record listing its fields (all of them optional older types): read from an
/// object; any other value gives a record with every field absent, as the
/// getters read a non-object.
template <platform::FieldListRecord R>
struct OlderObject {
  bool isObject = false;
  R record;

  static platform::DecodeResult<OlderObject> fromJson(const platform::Json& json, const std::string& path) {
    OlderObject out;
    if (!json.is_object()) return out;
    auto record = platform::decodeJson<R>(json, path);
    if (!record) return record.error();
    out.isObject = true;
    out.record = std::move(record).value();
    return out;
  }
  static bool fromJsonView(const platform::JsonView& view, OlderObject& out) {
    out.isObject = view.kind() == platform::JsonView::Kind::object;
    out.record = R{};
    // Refuses only a repeated key, which the tree's road then reads.
    return !out.isObject || platform::json_detail::readRecordView(view, out.record);
  }
};

/// getArrayFromJson's reading: the elements of an array, or another value as
/// the only element.
template <class T>
struct OlderList {
  std::vector<T> elements;

  static platform::DecodeResult<OlderList> fromJson(const platform::Json& json, const std::string& path) {
    OlderList out;
    const auto add = [&](const platform::Json& element) -> std::optional<platform::DecodeError> {
      auto value = platform::decodeJson<T>(element, path);
      if (!value) return value.error();
      out.elements.push_back(std::move(value).value());
      return std::nullopt;
    };
    if (!json.is_array()) {
      if (auto error = add(json)) return *error;
      return out;
    }
    out.elements.reserve(json.size());
    for (const auto& element : json) {
      if (auto error = add(element)) return *error;
    }
    return out;
  }
  static bool fromJsonView(const platform::JsonView& view, OlderList& out) {
    out.elements.clear();
    if (view.kind() != platform::JsonView::Kind::array)
      return platform::json_detail::readView(view, out.elements.emplace_back());
    out.elements.reserve(view.size());
    platform::JsonElementCursor elements(view);
    platform::JsonView element;
    while (elements.next(element)) {
      if (!platform::json_detail::readView(element, out.elements.emplace_back())) return false;
    }
    return true;
  }
};

/// The value of an optional older field, or the type's empty value.
template <class T>
auto olderValue(const std::optional<T>& field) -> decltype(field->value) {
  return field ? field->value : decltype(field->value){};
}

/// The same, taken out of a field that is read no more.
template <class T>
auto olderValue(std::optional<T>&& field) -> decltype(T::value) {
  return field ? std::move(field->value) : decltype(T::value){};
}

}  // namespace brenvold
