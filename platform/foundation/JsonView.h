// SPDX-License-Identifier: Apache-2.0
#pragma once

// A read-only view of JSON text parsed without building a tree of values: the fast road from an
// answer's bytes to records (JsonViewDecoding.h). The views point into a parse owned by the calling
// thread and are valid only inside the callback of `withJsonView`.
//
// The parse is simdjson's document (JsonView.cpp), read here from its tape, inline: a value is one
// word whose top byte says its kind; a string's word gives where its length (4 bytes) and its
// characters lie in the document's string buffer; a number's second word holds its 64 bits; an
// array's or object's word gives the index of the word behind its closing word (low 32 bits) and
// its count (the next 24 bits, saturated); an object's members are a key's string word followed by
// the value's words. A view holds a scalar's value itself; an array or object holds its word's index.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::ordered_json;  // as in JsonCoding.h, which includes this header
struct JsonParseOptions;

class JsonView;

namespace json_detail {
struct TapeRelease;
/// A parse's words and strings, as the views read them.
struct JsonTape {
  /// Below a word's kind: a string's offset, or a container's end (low 32 bits) and count.
  static constexpr std::uint64_t kPayload = 0x00FFFFFFFFFFFFFF;
  /// A container's count, shifted down by 32 bits.
  static constexpr std::uint64_t kCount = 0xFFFFFF;

  const std::uint64_t* words = nullptr;
  const char* strings = nullptr;
  /// Set while a parse that goes once it is read is read: a long list's walk gives back the
  /// memory behind it as it goes.
  TapeRelease* release = nullptr;
};
/// Gives back the pages of the tape and of the string buffer that lie wholly before the value
/// whose first word is `at` (done in steps of about a MiB).
void releaseBehind(const JsonTape& tape, std::uint32_t at);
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
  std::size_t size() const {
    if (kind_ != Kind::array && kind_ != Kind::object) return 0;
    return (value_.container.tape->words[value_.container.at] >> 32) & json_detail::JsonTape::kCount;
  }

  /// The value as a tree, for codings that work on one.
  Json toJson() const;

 private:
  friend class JsonElementCursor;
  friend class JsonMemberCursor;
  friend bool json_detail::withJsonViewImpl(std::string_view, std::size_t, const JsonParseOptions&, void*,
                                            void (*)(void*, const JsonView&));

  /// Makes `view` the value whose first word is `at`; `at` moves behind its last word. (Written in
  /// place, field by field: a view made elsewhere and copied in would be read back at once as one
  /// 16-byte block, which waits for the stores it was written with.)
  static void read(const json_detail::JsonTape& tape, std::uint32_t& at, JsonView& view);
  /// The string whose word is `word`.
  static std::string_view stringOf(const json_detail::JsonTape& tape, std::uint64_t word) {
    const char* length = tape.strings + (word & json_detail::JsonTape::kPayload);
    std::uint32_t size = 0;
    std::memcpy(&size, length, sizeof size);
    return {length + sizeof size, size};
  }
  /// An array's or object's first member word and closing word.
  std::uint32_t first() const { return value_.container.at + 1; }
  std::uint32_t closing() const {
    return static_cast<std::uint32_t>(value_.container.tape->words[value_.container.at]) - 1;
  }

  union Value {
    bool boolean;
    std::int64_t integer;
    std::uint64_t unsignedInteger;
    double floating;
    struct {
      const char* data;
      std::size_t size;
    } text;
    struct {
      const json_detail::JsonTape* tape;
      std::uint32_t at;  ///< the array's or object's opening word
    } container;
  };

  Value value_{};
  Kind kind_ = Kind::null;
};

inline void JsonView::read(const json_detail::JsonTape& tape, std::uint32_t& at, JsonView& view) {
  const std::uint64_t word = tape.words[at];
  const char type = static_cast<char>(word >> 56);
  auto& value = view.value_;
  switch (type) {
    case '"': {
      const std::string_view text = stringOf(tape, word);
      view.kind_ = Kind::string;
      value.text.data = text.data();
      value.text.size = text.size();
      ++at;
      break;
    }
    case '{':
    case '[':
      view.kind_ = type == '{' ? Kind::object : Kind::array;
      value.container.tape = &tape;
      value.container.at = at;
      at = static_cast<std::uint32_t>(word);
      break;
    case 'l':
    case 'u':
    case 'd':
      view.kind_ = type == 'l' ? Kind::integer : type == 'u' ? Kind::unsignedInteger : Kind::floating;
      std::memcpy(&value, &tape.words[at + 1], sizeof(std::uint64_t));
      at += 2;
      break;
    case 't':
    case 'f':
      view.kind_ = Kind::boolean;
      value.boolean = type == 't';
      ++at;
      break;
    default:  // 'n'
      view.kind_ = Kind::null;
      ++at;
      break;
  }
}

/// Walks the elements of an array view.
class JsonElementCursor {
 public:
  explicit JsonElementCursor(const JsonView& array) {
    if (array.kind() != JsonView::Kind::array) return;
    tape_ = array.value_.container.tape;
    at_ = array.first();
    end_ = array.closing();
  }
  bool next(JsonView& element) {
    if (at_ == end_) return false;
    JsonView::read(*tape_, at_, element);
    return true;
  }
  /// As `next`, for a walk after which nothing before the element it gives is read again.
  bool nextLeavingBehind(JsonView& element) {
    if (at_ != end_ && tape_->release) json_detail::releaseBehind(*tape_, at_);
    return next(element);
  }

 private:
  const json_detail::JsonTape* tape_ = nullptr;
  std::uint32_t at_ = 0;
  std::uint32_t end_ = 0;
};

/// Walks the members of an object view, in the order of the text.
class JsonMemberCursor {
 public:
  explicit JsonMemberCursor(const JsonView& object) {
    if (object.kind() != JsonView::Kind::object) return;
    tape_ = object.value_.container.tape;
    at_ = object.first();
    end_ = object.closing();
  }
  bool next(std::string_view& key, JsonView& value) {
    if (at_ == end_) return false;
    key = JsonView::stringOf(*tape_, tape_->words[at_++]);
    JsonView::read(*tape_, at_, value);
    return true;
  }

 private:
  const json_detail::JsonTape* tape_ = nullptr;
  std::uint32_t at_ = 0;
  std::uint32_t end_ = 0;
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
