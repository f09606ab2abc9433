// SPDX-License-Identifier: Apache-2.0
#pragma once

// A read-only view of JSON text parsed without building a tree of values: the fast road from an
// answer's bytes to records (JsonViewDecoding.h). The views point into a parse owned by the calling
// thread and are valid only inside the callback of `withJsonView`.
//
// The parse is simdjson's document, read through its public elements and iterators (JsonView.cpp,
// which alone includes simdjson's large header). A view holds a scalar's value itself, so that
// reading it costs no call; an array or object holds its element, and a cursor its iterators, as
// bytes that only JsonView.cpp interprets.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::ordered_json;  // as in JsonCoding.h, which includes this header
struct JsonParseOptions;

class JsonView;

namespace json_detail {
/// The bytes of one of simdjson's elements or iterators (JsonView.cpp checks that they fit).
struct alignas(8) ParseHandle {
  std::byte bytes[16];
};
bool withJsonViewImpl(std::string_view text, std::size_t roomAfter, const JsonParseOptions& options, void* context,
                      void (*use)(void*, const JsonView&));
}  // namespace json_detail

class JsonView {
 public:
  enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, floating, string, array, object };

  JsonView() = default;

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::null; }
  bool isNumber() const { return kind_ == Kind::integer || kind_ == Kind::unsignedInteger || kind_ == Kind::floating; }
  /// The value of that kind; asking for another kind is a programming error.
  bool boolean() const { return value_.boolean; }
  std::int64_t integer() const { return value_.integer; }
  std::uint64_t unsignedInteger() const { return value_.unsignedInteger; }
  double floating() const { return value_.floating; }
  std::string_view string() const { return {value_.text.data, value_.text.size}; }
  /// Any number as a double (as the tree's reading of it gives).
  double number() const;
  /// Whole numbers of every kind that fit in 64 bits, as the tree's coding of integers reads them.
  bool wholeInt64(std::int64_t& out) const;
  /// Elements of an array or members of an object (at most 2^24 - 1: a size to reserve for).
  std::size_t size() const;

  /// The value as a tree, for codings that work on one.
  Json toJson() const;

 private:
  friend struct JsonViewAccess;

  union Value {
    bool boolean;
    std::int64_t integer;
    std::uint64_t unsignedInteger;
    double floating;
    struct {
      const char* data;
      std::size_t size;
    } text;
    json_detail::ParseHandle container;  ///< the array's or object's element
  };

  Value value_{};
  Kind kind_ = Kind::null;
};

/// Walks the elements of an array view.
class JsonElementCursor {
 public:
  explicit JsonElementCursor(const JsonView& array);
  bool next(JsonView& element);

 private:
  friend struct JsonViewAccess;
  json_detail::ParseHandle at_{};
  json_detail::ParseHandle end_{};
};

/// Walks the members of an object view, in the order of the text.
class JsonMemberCursor {
 public:
  explicit JsonMemberCursor(const JsonView& object);
  bool next(std::string_view& key, JsonView& value);

 private:
  friend struct JsonViewAccess;
  json_detail::ParseHandle at_{};
  json_detail::ParseHandle end_{};
};

/// How far past a text's end the parse reads. A text whose buffer has this much room behind it
/// (readable memory; what it holds does not matter) is parsed where it lies, any other from a copy.
inline constexpr std::size_t kJsonParseReadsPastEnd = 64;

/// The largest text whose parse buffers a thread keeps for its next parse; a larger one gets
/// buffers of its own that go once it is read.
inline constexpr std::size_t kKeptParserCapacity = std::size_t{64} << 20;
/// Above this size a thread keeps a text's parse buffers only once it has parsed such a text
/// before (a reload); its first large text gets buffers of its own.
inline constexpr std::size_t kKeptParserFirstCapacity = std::size_t{1} << 20;

/// Parses `text` and hands its top-level value to `use`. Answers false, without calling `use`,
/// when the text is refused for any reason (not JSON, too deep, a fragment where none is allowed,
/// numbers beyond 64 bits, a nested call on the same thread, ...): `parseJson` then decides, and
/// reports the error where there is one. Accepts nothing that `parseJson` refuses. `roomAfter`:
/// the bytes of the text's buffer behind its end (kJsonParseReadsPastEnd spares a copy).
template <class F>
bool withJsonView(std::string_view text, const JsonParseOptions& options, F&& use, std::size_t roomAfter = 0) {
  return json_detail::withJsonViewImpl(text, roomAfter, options, &use, [](void* context, const JsonView& root) {
    (*static_cast<std::remove_reference_t<F>*>(context))(root);
  });
}

}  // namespace platform
