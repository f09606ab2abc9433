// SPDX-License-Identifier: Apache-2.0
#pragma once

// A read-only view of JSON text parsed without building a tree of values: the fast road from an
// answer's bytes to records (JsonViewDecoding.h). The views point into a parse owned by the calling
// thread and are valid only inside the callback of `withJsonView`.
//
// The parse is simdjson's: a tape of 64-bit words, one per value (two for a number) and one at each
// end of an array or object, beside a buffer of the strings. The views read that tape inline (its
// layout is simdjson's documented format; JsonView.cpp checks it against the library's constants),
// so that walking a record costs no call into the library.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::ordered_json;  // as in JsonCoding.h, which includes this header
struct JsonParseOptions;

namespace json_detail {
/// A parse's tape and string buffer.
struct JsonTape {
  const std::uint64_t* words = nullptr;
  const std::uint8_t* strings = nullptr;
};
}  // namespace json_detail

class JsonView {
 public:
  enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, floating, string, array, object };

  JsonView() = default;

  Kind kind() const {
    switch (type()) {
      case '[': return Kind::array;
      case '{': return Kind::object;
      case 'l': return Kind::integer;
      case 'u': return Kind::unsignedInteger;
      case 'd': return Kind::floating;
      case '"': return Kind::string;
      case 't':
      case 'f': return Kind::boolean;
      default: return Kind::null;
    }
  }
  bool isNull() const { return type() == 'n'; }
  bool isNumber() const {
    const char t = type();
    return t == 'l' || t == 'u' || t == 'd';
  }
  /// The value of that kind; asking for another kind is a programming error.
  bool boolean() const { return type() == 't'; }
  std::int64_t integer() const { return next<std::int64_t>(); }
  std::uint64_t unsignedInteger() const { return next<std::uint64_t>(); }
  double floating() const { return next<double>(); }
  std::string_view string() const {
    const std::uint8_t* at = tape_->strings + (word() & kPayloadMask);
    std::uint32_t length = 0;
    std::memcpy(&length, at, sizeof length);
    return {reinterpret_cast<const char*>(at + sizeof length), length};
  }
  /// Any number as a double (as the tree's reading of it gives).
  double number() const;
  /// Whole numbers of every kind that fit in 64 bits, as the tree's coding of integers reads them.
  bool wholeInt64(std::int64_t& out) const;
  /// Elements of an array or members of an object (at most 2^24 - 1: a size to reserve for).
  std::size_t size() const {
    const char t = type();
    return t == '[' || t == '{' ? static_cast<std::size_t>((word() >> 32) & kCountMask) : 0;
  }

  /// The value as a tree, for codings that work on one.
  Json toJson() const;

 private:
  friend class JsonElementCursor;
  friend class JsonMemberCursor;
  friend struct JsonViewAccess;

  static constexpr std::uint64_t kPayloadMask = 0x00FFFFFFFFFFFFFF;
  static constexpr std::uint64_t kCountMask = 0xFFFFFF;

  JsonView(const json_detail::JsonTape* tape, std::size_t index) : tape_(tape), index_(index) {}

  std::uint64_t word() const { return tape_->words[index_]; }
  char type() const { return static_cast<char>(word() >> 56); }
  template <class T>
  T next() const {
    T value;
    std::memcpy(&value, &tape_->words[index_ + 1], sizeof value);
    return value;
  }
  /// The tape index just past this value (an array or object holds it in its first word).
  std::size_t after() const {
    switch (type()) {
      case '[':
      case '{': return static_cast<std::uint32_t>(word());
      case 'l':
      case 'u':
      case 'd': return index_ + 2;
      default: return index_ + 1;
    }
  }

  const json_detail::JsonTape* tape_ = nullptr;
  std::size_t index_ = 0;
};

/// Walks the elements of an array view.
class JsonElementCursor {
 public:
  explicit JsonElementCursor(const JsonView& array) : tape_(array.tape_), at_(array.index_ + 1) {}
  bool next(JsonView& element) {
    if (JsonView(tape_, at_).type() == ']') return false;
    element = JsonView(tape_, at_);
    at_ = element.after();
    return true;
  }

 private:
  const json_detail::JsonTape* tape_;
  std::size_t at_;
};

/// Walks the members of an object view, in the order of the text.
class JsonMemberCursor {
 public:
  explicit JsonMemberCursor(const JsonView& object) : tape_(object.tape_), at_(object.index_ + 1) {}
  bool next(std::string_view& key, JsonView& value) {
    if (JsonView(tape_, at_).type() == '}') return false;
    key = JsonView(tape_, at_).string();
    value = JsonView(tape_, at_ + 1);
    at_ = value.after();
    return true;
  }

 private:
  const json_detail::JsonTape* tape_;
  std::size_t at_;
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
