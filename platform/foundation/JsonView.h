// SPDX-License-Identifier: Apache-2.0
#pragma once

// A read-only view of JSON text parsed without building a tree of values: the fast road from an
// answer's bytes to records (JsonViewDecoding.h). The views point into a parse owned by the calling
// thread and are valid only inside the callback of `withJsonView`.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::ordered_json;  // as in JsonCoding.h, which includes this header
struct JsonParseOptions;

class JsonView {
 public:
  enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, floating, string, array, object };

  Kind kind() const;
  bool isNull() const { return kind() == Kind::null; }
  bool isNumber() const {
    auto k = kind();
    return k == Kind::integer || k == Kind::unsignedInteger || k == Kind::floating;
  }
  /// The value of that kind; asking for another kind is a programming error.
  bool boolean() const;
  std::int64_t integer() const;
  std::uint64_t unsignedInteger() const;
  double floating() const;
  std::string_view string() const;
  /// Any number as a double (as the tree's reading of it gives).
  double number() const;
  /// Whole numbers of every kind that fit in 64 bits, as the tree's coding of integers reads them.
  bool wholeInt64(std::int64_t& out) const;
  /// Elements of an array or members of an object.
  std::size_t size() const;

  /// The value as a tree, for codings that work on one.
  Json toJson() const;

 private:
  friend struct JsonViewAccess;
  alignas(8) unsigned char storage_[16]{};
};

/// Walks the elements of an array view.
class JsonElementCursor {
 public:
  explicit JsonElementCursor(const JsonView& array);
  bool next(JsonView& element);

 private:
  friend struct JsonViewAccess;
  alignas(8) unsigned char storage_[32]{};
};

/// Walks the members of an object view, in the order of the text.
class JsonMemberCursor {
 public:
  explicit JsonMemberCursor(const JsonView& object);
  bool next(std::string_view& key, JsonView& value);

 private:
  friend struct JsonViewAccess;
  alignas(8) unsigned char storage_[32]{};
};

namespace json_detail {
bool withJsonViewImpl(std::string_view text, const JsonParseOptions& options, void* context,
                      void (*use)(void*, const JsonView&));
}  // namespace json_detail

/// Parses `text` and hands its top-level value to `use`. Answers false, without calling `use`,
/// when the text is refused for any reason (not JSON, too deep, a fragment where none is allowed,
/// numbers beyond 64 bits, a nested call on the same thread, ...): `parseJson` then decides, and
/// reports the error where there is one. Accepts nothing that `parseJson` refuses.
template <class F>
bool withJsonView(std::string_view text, const JsonParseOptions& options, F&& use) {
  return json_detail::withJsonViewImpl(text, options, &use, [](void* context, const JsonView& root) {
    (*static_cast<std::remove_reference_t<F>*>(context))(root);
  });
}

}  // namespace platform
