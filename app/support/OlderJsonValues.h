// SPDX-License-Identifier: Apache-2.0
#pragma once

// Field types for records of the older answers, decoded through field lists
// (JsonCoding.h) straight from an answer's bytes. Each reads a value as the
// older getters of JsonHelper read a member, and accepts every JSON value: a
// mistyped member leaves its field empty instead of failing the answer. Use
// them as std::optional members, so that a missing or null member is absent.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonCoding.h"

namespace brenvold {

/// Logs why `answer` (its name, "The answer" where it has none) was refused: that it is no JSON,
/// or too large, or where a record of it was refused; never quoting it (it is the user's data).
void logUndecodedOlderAnswer(const platform::DecodeError& error, std::string_view answer = "The answer");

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

/// getBoolFromJson's reading without its default: a number (Booleans count as 1
/// and 0) that is not 0, a string that is exactly "X"; none for anything else,
/// where the model takes its default.
struct OlderBool {
  std::optional<bool> value;

  static platform::DecodeResult<OlderBool> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderBool& out);
};

/// getDoubleFromJson's reading without its default: a number, a non-empty
/// string's leading number; else none.
struct OlderDouble {
  std::optional<double> value;

  static platform::DecodeResult<OlderDouble> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderDouble& out);
};

/// A string as it is (no entity replaced), for the members the older code read
/// without the getters; anything else none.
struct OlderString {
  std::optional<std::string> value;

  static platform::DecodeResult<OlderString> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderString& out);
};

/// Of a non-empty object, the key that stands last in the platform's tree of it
/// (a repeated key keeps the place where it first came); else none.
struct OlderLastKey {
  std::optional<std::string> value;

  static platform::DecodeResult<OlderLastKey> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, OlderLastKey& out);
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
/// getters read a non-object. A repeated key counts with its last value.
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
    // The reading sets every field: those in the text, and the others absent.
    if (out.isObject) return platform::json_detail::readRecordView(view, out.record);
    out.record = R{};
    return true;
  }
};

template <class T>
struct IsOlderObject : std::false_type {};
template <class R>
struct IsOlderObject<OlderObject<R>> : std::true_type {};

/// Whether an element of a list read as T makes one: of a list of objects, only an object does (any
/// other value is passed over, as the app list passes over an app that is no object).
template <class T>
bool makesElement(const platform::Json& json) {
  return !IsOlderObject<T>::value || json.is_object();
}
template <class T>
bool makesElement(const platform::JsonView& view) {
  return !IsOlderObject<T>::value || view.kind() == platform::JsonView::Kind::object;
}

/// Reads the elements of the array `view` as T, each handed to `add(T&&)` as soon as it is read
/// and dropped once `add` took what it keeps; each is read where the reading's meter still has room
/// (what `add` keeps is counted there like anything else). False where one is refused.
template <class T, class Add>
bool readOlderElements(const platform::JsonView& view, Add&& add) {
  platform::JsonElementCursor elements(view);
  platform::JsonView element;
  for (std::size_t index = 0; elements.next(element); ++index) {
    if (!makesElement<T>(element)) continue;
    if (!view.hasRoom(0)) return false;
    T read{};
    if (!platform::json_detail::readView(element, read)) {
      platform::json_detail::unwindRefusal(view, element, "[" + std::to_string(index) + "]",
                                           platform::json_detail::expectedOf<T>());
      return false;
    }
    add(std::move(read));
  }
  return true;
}

/// getArrayFromJson's reading: the elements of an array, or another value as
/// the only element.
template <class T>
struct OlderList {
  std::vector<T> elements;
  /// The reading's elements, those that make none counted too (of a list of objects, any other value).
  std::size_t given = 0;

  static platform::DecodeResult<OlderList> fromJson(const platform::Json& json, const std::string& path) {
    OlderList out;
    const auto add = [&](const platform::Json& element) -> std::optional<platform::DecodeError> {
      ++out.given;
      if (!makesElement<T>(element)) return std::nullopt;
      auto value = platform::decodeJson<T>(element, path);
      if (!value) return value.error();
      out.elements.push_back(std::move(value).value());
      return std::nullopt;
    };
    if (!json.is_array()) {
      if (auto error = add(json)) return *error;
      return out;
    }
    for (const auto& element : json) {
      if (auto error = add(element)) return *error;
    }
    return out;
  }
  static bool fromJsonView(const platform::JsonView& view, OlderList& out) {
    out.elements.clear();
    if (view.kind() != platform::JsonView::Kind::array) {
      out.given = 1;
      if (!makesElement<T>(view)) return true;
      return platform::json_detail::reserveElements(view, out.elements, 1) &&
             platform::json_detail::readView(view, out.elements.emplace_back());
    }
    out.given = view.size();
    const auto makes = [](const platform::JsonView& element) { return makesElement<T>(element); };
    return platform::json_detail::readElementsView(view, out.elements, makes);
  }
};

/// getArrayFromJson's reading of a member where null is a present value: it gives a list of that
/// one element (which makes none of a list of objects); only a missing member is absent.
template <class T>
struct OlderNullableList : std::optional<OlderList<T>> {
  static constexpr bool readsNull = true;
  using std::optional<OlderList<T>>::optional;
  using std::optional<OlderList<T>>::operator=;
};

/// getArrayFromJson's reading, each element read as T only when `forEach` hands it over: of the
/// view's road the list keeps where its elements stand in the answer, so that it costs a view per
/// element whatever the elements hold, and a record is made of one element at a time. Handed over
/// only while the answer's reading lasts.
template <class T>
struct OlderDeferredList {
  std::vector<platform::JsonView> views;  ///< the view's road
  std::vector<T> elements;                ///< the tree's road

  static platform::DecodeResult<OlderDeferredList> fromJson(const platform::Json& json, const std::string& path) {
    auto list = OlderList<T>::fromJson(json, path);
    if (!list) return list.error();
    OlderDeferredList out;
    out.elements = std::move(list.value().elements);
    return out;
  }
  static bool fromJsonView(const platform::JsonView& view, OlderDeferredList& out) {
    out.views.clear();
    out.elements.clear();
    if (view.kind() != platform::JsonView::Kind::array) {
      if (!makesElement<T>(view)) return true;
      if (!platform::json_detail::reserveElements(view, out.views, 1)) return false;
      out.views.push_back(view);
      return true;
    }
    const auto makes = [](const platform::JsonView& element) { return makesElement<T>(element); };
    if (!platform::json_detail::reserveElements(view, out.views, platform::json_detail::elementsMade(view, makes))) {
      return false;
    }
    platform::JsonElementCursor elements(view);
    platform::JsonView element;
    while (elements.next(element)) {
      if (makesElement<T>(element)) out.views.push_back(element);
    }
    return true;
  }

  /// Hands each element to `use(T&&)` in order, each read where the reading's meter still has room
  /// (what the caller keeps of it is counted there). False where that or an element's reading is
  /// refused (the answer is then too large).
  template <class Use>
  bool forEach(Use&& use) {
    for (auto& element : elements) use(std::move(element));
    for (const auto& view : views) {
      T read{};
      if (!view.hasRoom(0) || !platform::json_detail::readView(view, read)) return false;
      use(std::move(read));
    }
    return true;
  }
};

/// Where getArrayFromJson's reading is cut to one element.
enum class OlderEnd { first, last };

/// getArrayFromJson's reading cut to its first or last element, read as T: of an
/// array that element (the others are skipped, not read), none of an empty one;
/// another value is the only element.
template <class T, OlderEnd end>
struct OlderElement {
  std::optional<T> value;

  static platform::DecodeResult<OlderElement> fromJson(const platform::Json& json, const std::string& path) {
    OlderElement out;
    if (json.is_array() && json.empty()) return out;
    const platform::Json& element = !json.is_array() ? json : end == OlderEnd::first ? json.front() : json.back();
    auto value = platform::decodeJson<T>(element, path);
    if (!value) return value.error();
    out.value = std::move(value).value();
    return out;
  }
  static bool fromJsonView(const platform::JsonView& view, OlderElement& out) {
    out.value.reset();
    if (view.kind() != platform::JsonView::Kind::array)
      return platform::json_detail::readView(view, out.value.emplace());
    platform::JsonElementCursor elements(view);
    platform::JsonView element;
    platform::JsonView kept;
    bool any = false;
    while (elements.next(element)) {
      kept = element;
      any = true;
      if (end == OlderEnd::first) break;
    }
    return !any || platform::json_detail::readView(kept, out.value.emplace());
  }
};

template <class T>
using OlderFirst = OlderElement<T, OlderEnd::first>;
template <class T>
using OlderLast = OlderElement<T, OlderEnd::last>;

/// Which values a list reads its elements from.
enum class OlderListOf {
  anyValue,   ///< getArrayFromJson's reading: an array's elements, another value as the only one
  arrayOnly,  ///< an array's elements; another value holds none
};

/// A list whose elements are read one at a time as T and each handed to
/// `value.add(T&&)` as soon as it is read: `Kept` keeps what a model uses of
/// them, so that memory follows what is kept, not what was sent (and is
/// counted by the reading's meter with the rest).
template <class T, class Kept, OlderListOf of = OlderListOf::anyValue>
struct OlderEach {
  Kept value;

  static platform::DecodeResult<OlderEach> fromJson(const platform::Json& json, const std::string& path) {
    OlderEach out;
    const auto add = [&](const platform::Json& element) -> std::optional<platform::DecodeError> {
      if (!makesElement<T>(element)) return std::nullopt;
      auto decoded = platform::decodeJson<T>(element, path);
      if (!decoded) return decoded.error();
      out.value.add(std::move(decoded).value());
      return std::nullopt;
    };
    if (!json.is_array()) {
      if (of == OlderListOf::arrayOnly) return out;
      if (auto error = add(json)) return *error;
      return out;
    }
    for (const auto& element : json) {
      if (auto error = add(element)) return *error;
    }
    return out;
  }
  static bool fromJsonView(const platform::JsonView& view, OlderEach& out) {
    out.value = Kept{};
    if (view.kind() != platform::JsonView::Kind::array) {
      if (of == OlderListOf::arrayOnly || !makesElement<T>(view)) return true;
      T read{};
      if (!platform::json_detail::readView(view, read)) return false;
      out.value.add(std::move(read));
      return true;
    }
    // What `Kept` keeps follows the text.
    return readOlderElements<T>(view, [&](T&& element) { out.value.add(std::move(element)); });
  }
};

/// An answer's text read as the older JSON reader read it (any top-level value,
/// nesting up to 32 levels): the record of its object, with every field absent
/// where the top level is no object; none, and a log line saying why, for text
/// that is no JSON or whose records would cost more than it may (`tooLarge` then says which).
template <platform::FieldListRecord R>
std::optional<R> decodeOlderAnswer(std::string_view text, bool* tooLarge = nullptr) {
  auto decoded = platform::decodeJsonText<OlderObject<R>>(
      text, {.allowFragments = true, .maxDepth = platform::kLegacyJsonMaxDepth});
  if (tooLarge) *tooLarge = !decoded && decoded.error().tooLarge;
  if (!decoded) {
    logUndecodedOlderAnswer(decoded.error());
    return std::nullopt;
  }
  return std::move(std::move(decoded).value().record);
}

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

/// The record of an optional object field: every field absent where there is
/// none or where the value is no object.
template <class R>
R olderRecord(const std::optional<OlderObject<R>>& field) {
  return field ? field->record : R{};
}

/// The same, taken out of a field that is read no more.
template <class R>
R olderRecord(std::optional<OlderObject<R>>&& field) {
  return field ? std::move(field->record) : R{};
}

}  // namespace brenvold
