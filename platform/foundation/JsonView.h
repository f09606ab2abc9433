// SPDX-License-Identifier: Apache-2.0
#pragma once

// A read-only view of JSON text, read where it lies without building anything of it: the road
// from an answer's bytes to records (JsonViewDecoding.h). The text is checked whole first (its
// grammar, UTF-8, nesting and numbers), then read as the views are walked: a view of a scalar holds
// its value, a view of an array or object where it starts, and a cursor reads its members from
// there. Nothing of the text is copied but the strings and keys with escapes whose values are asked
// for, each resolved once into a block as long as the text, so reading a text of any shape takes
// memory for the nesting it reaches and at most its own length, besides what is made of it. The
// views, those of keys included, are valid until the callback of `withJsonView` returns.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/AnswerMeter.h"

namespace platform {

using Json = nlohmann::ordered_json;  // as in JsonCoding.h, which includes this header
struct JsonParseOptions;

class JsonView;

namespace json_detail {

/// What the reading of one text may take of the heap (AnswerMeter, opened for each reading): this
/// many bytes per byte of the text, plus a constant for a short answer of one large record. It covers
/// everything made while the reading lasts: the document's own tables, the block its escapes are
/// resolved into, strings, records, lists with their room to grow, trees, and the models a reader
/// keeps of them on the same call. With the text itself, held up to twice while it arrives and is
/// read, a reading so stays within ten times its text. Real answers take a few bytes per byte (see
/// the hostile answers benchmark), while a list of empty objects or numbers made into trees would
/// take many times its text.
inline constexpr std::size_t kRecordBytesPerTextByte = 8;
inline constexpr std::size_t kRecordBytesAllowance = std::size_t{64} << 10;
/// What may be made of a text of `textBytes`.
constexpr std::size_t recordBudget(std::size_t textBytes) {
  return textBytes * kRecordBytesPerTextByte + kRecordBytesAllowance;
}
/// Where a refused reading failed, collected while it unwinds: the steps from the failing value out
/// (keys, and indexes as "[n]"), and what was expected there.
struct JsonRefusal {
  const char* container = nullptr;  ///< where the container whose step came last opens
  std::vector<std::string> steps;
  std::string_view expected;
};

/// The text being read, and what its reading keeps: the strings and keys whose values were asked
/// for, and per depth reached where the container walked last ends. A cursor that moves past an
/// array or object which a cursor of its own has just walked to its end goes on from there instead
/// of scanning it again.
class JsonDocument {
 public:
  /// The text, read while `meter` counts what its reading takes.
  JsonDocument(std::string_view text, AnswerMeter& meter)
      : begin_(text.data()), end_(text.data() + text.size()), meter_(meter) {}
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  const char* end() const { return end_; }
  /// The string or key `raw` (between its quotes, with escapes) resolved, valid as long as the
  /// document: written where `raw` stands in a block as long as the text (a resolved string is
  /// never longer than its escapes), so that asking again takes no more room.
  std::string_view unescaped(std::string_view raw);
  /// Behind the closing bracket of the array or object that opens at `open`, at `depth`.
  const char* endOf(const char* open, std::uint32_t depth) const {
    if (depth >= levels_.size() || levels_[depth].open != open) return scanPast(open);
    return levels_[depth].end;
  }
  /// A cursor walked the container opening at `open` to its `end`.
  void walked(const char* open, std::uint32_t depth, const char* end) {
    if (depth >= levels_.size()) levels_.resize(depth + 1);
    levels_[depth] = {open, end};
  }

  // What the reading takes, and why it refused the text.
  /// Whether `bytes` more may be taken (AnswerMeter::hasRoom): asked before a block is grown; where
  /// not, the reading refuses the text as too large.
  bool hasRoom(std::size_t bytes) { return meter_.hasRoom(bytes); }
  bool overBudget() const { return meter_.overBudget(); }
  JsonRefusal& refusal() { return refusal_; }

 private:
  const char* scanPast(const char* open) const;

  struct Level {
    const char* open = nullptr;  ///< the container walked last, and its end
    const char* end = nullptr;
  };
  const char* begin_;
  const char* end_;
  std::vector<Level> levels_;         ///< one per depth reached
  std::unique_ptr<char[]> resolved_;  ///< made at the first string resolved; the views point into it
  AnswerMeter& meter_;
  JsonRefusal refusal_;
};

/// Writes the string `raw` (checked text between its quotes) with its escapes resolved to `out`,
/// which has room for `raw.size()` bytes; answers behind what it wrote.
char* unescapeInto(std::string_view raw, char* out);
/// Appends the same to `out`.
void appendUnescaped(std::string_view raw, std::string& out);

/// The closing quote of a string, at or behind `quote`: the first quote that no odd number of
/// backslashes escapes.
inline const char* closingQuote(const char* quote, const char* end) {
  for (;;) {
    const char* backslash = quote;
    while (backslash[-1] == '\\') --backslash;
    if ((quote - backslash) % 2 == 0) return quote;
    quote = static_cast<const char*>(std::memchr(quote + 1, '"', end - (quote + 1)));
  }
}

/// Behind the spaces at `at` (the text is valid: a value or the text's end follows).
inline const char* skipSpace(const char* at, const char* end) {
  while (at != end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) {
    ++at;
    // A laid-out text's indentation is passed eight bytes at a time, and the spaces that lead the
    // last eight at once.
    while (end - at >= 8) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, at, 8);
      if (const std::uint64_t other = eight ^ 0x2020202020202020; other != 0) {
        const int spaces =
            std::endian::native == std::endian::little ? std::countr_zero(other) / 8 : std::countl_zero(other) / 8;
        at += spaces;
        break;
      }
      at += 8;
    }
  }
  return at;
}

}  // namespace json_detail

/// How the reading of a text ended (withJsonView).
struct [[nodiscard]] JsonReading {
  bool json = false;      ///< the text was JSON: its value was handed over
  bool tooLarge = false;  ///< what its reading took passed its budget: what was made of it is refused
  /// Read, within its budget.
  operator bool() const { return json && !tooLarge; }
};

namespace json_detail {
JsonReading withJsonViewImpl(std::string_view text, const JsonParseOptions& options, void* context,
                             void (*use)(void*, const JsonView&));
}  // namespace json_detail

class JsonView {
 public:
  /// Numbers are of the kinds the tree's parser gives: whole ones from 0 up that fit in 64 bits are
  /// unsigned, those below (and `-0`) signed, any other a double.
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
  /// A string's value; one with escapes is resolved when asked for, each time.
  std::string_view string() const {
    const std::string_view raw(value_.text.data, value_.text.size);
    return value_.text.document == nullptr ? raw : value_.text.document->unescaped(raw);
  }
  /// Any number as a double (as the tree's reading of it gives).
  double number() const;
  /// Whole numbers of every kind that fit in 64 bits, as the tree's coding of integers reads them.
  bool wholeInt64(std::int64_t& out) const;
  /// Elements of an array or members of an object, counted by walking them: read once, for a
  /// count alone (a list's reading does not ask for it).
  std::size_t size() const;

  /// The value as a tree, for codings that work on one: each array and object made with room for
  /// its count. Where it is made for a record (`bounded`), the reading's meter is asked for room
  /// before each value; past it the tree is cut short (`overBudget()` then says so).
  Json toJson(bool bounded = false) const;

  /// The reading of a container's text (what may still be made of it, why it was refused); none for
  /// a scalar, of which nothing is made but a string no longer than its text.
  json_detail::JsonDocument* document() const { return isContainer() ? value_.container.document : nullptr; }
  /// Where a container opens in the text (its identity); none for a scalar.
  const char* opening() const { return isContainer() ? value_.container.open : nullptr; }
  /// JsonDocument::hasRoom of a container's text; a scalar's view makes nothing beyond its text.
  bool hasRoom(std::size_t bytes) const { return !isContainer() || value_.container.document->hasRoom(bytes); }
  /// Whether the reading of this container's text took more than its budget.
  bool overBudget() const { return isContainer() && value_.container.document->overBudget(); }

 private:
  friend class JsonContainerWalk;
  friend JsonReading json_detail::withJsonViewImpl(std::string_view, const JsonParseOptions&, void*,
                                                   void (*)(void*, const JsonView&));

  /// Makes `view` the value that starts at `at`, an array or object being at `depth`. `at` moves
  /// behind a scalar; it stays on an array's or object's opening bracket.
  static void read(json_detail::JsonDocument& document, const char*& at, std::uint32_t depth, JsonView& view);
  /// The string whose opening quote is at `at`, between its quotes, and whether it holds escapes;
  /// `at` moves behind it.
  static std::string_view readString(const char* end, const char*& at, bool& escaped) {
    const char* begin = at + 1;
    const auto* quote = static_cast<const char*>(std::memchr(begin, '"', end - begin));
    escaped = std::memchr(begin, '\\', quote - begin) != nullptr;
    if (escaped) quote = json_detail::closingQuote(quote, end);
    at = quote + 1;
    return {begin, static_cast<std::size_t>(quote - begin)};
  }
  static void readNumber(const char*& at, const char* end, JsonView& view);
  bool isContainer() const { return kind_ == Kind::array || kind_ == Kind::object; }

  union Value {
    bool boolean;
    std::int64_t integer;
    std::uint64_t unsignedInteger;
    double floating;
    struct {
      json_detail::JsonDocument* document;  ///< where it is resolved; none without escapes
      const char* data;                     ///< as it stands in the text
      std::size_t size;
    } text;
    struct {
      json_detail::JsonDocument* document;
      const char* open;  ///< the opening bracket
      std::uint32_t depth;
    } container;
  };

  Value value_{};
  Kind kind_ = Kind::null;
};

inline void JsonView::read(json_detail::JsonDocument& document, const char*& at, std::uint32_t depth, JsonView& view) {
  auto& value = view.value_;
  switch (*at) {
    case '"': {
      bool escaped = false;
      const std::string_view text = readString(document.end(), at, escaped);
      view.kind_ = Kind::string;
      value.text.document = escaped ? &document : nullptr;
      value.text.data = text.data();
      value.text.size = text.size();
      break;
    }
    case '{':
    case '[':
      view.kind_ = *at == '{' ? Kind::object : Kind::array;
      value.container.document = &document;
      value.container.open = at;
      value.container.depth = depth;
      break;
    case 't':
      view.kind_ = Kind::boolean;
      value.boolean = true;
      at += 4;
      break;
    case 'f':
      view.kind_ = Kind::boolean;
      value.boolean = false;
      at += 5;
      break;
    case 'n':
      view.kind_ = Kind::null;
      at += 4;
      break;
    default:
      readNumber(at, document.end(), view);
      break;
  }
}

/// The walk the cursors share: the entries of an array or object, one after the other, each
/// container entry passed over (once) when the next is asked for.
class JsonContainerWalk {
 public:
  JsonContainerWalk(const JsonView& container, JsonView::Kind kind) {
    if (container.kind() != kind) return;
    const auto& value = container.value_.container;
    document_ = value.document;
    open_ = value.open;
    at_ = open_ + 1;
    depth_ = value.depth;
  }
  /// Moves to the next entry; false at the closing bracket `close` (the container is then known
  /// as walked) and ever after.
  bool next(char close) {
    if (at_ == nullptr) return false;
    if (passing_ != nullptr) {
      at_ = document_->endOf(passing_, depth_ + 1);
      passing_ = nullptr;
    }
    const char* end = document_->end();
    at_ = json_detail::skipSpace(at_, end);
    if (*at_ == close) {
      document_->walked(open_, depth_, at_ + 1);
      at_ = nullptr;
      return false;
    }
    if (*at_ == ',') at_ = json_detail::skipSpace(at_ + 1, end);
    return true;
  }
  /// A member's key, and the colon behind it.
  std::string_view key() {
    bool escaped = false;
    std::string_view key = JsonView::readString(document_->end(), at_, escaped);
    if (escaped) key = document_->unescaped(key);
    passColon();
    return key;
  }
  /// A member's key as a string view, and the colon behind it.
  void key(JsonView& key) {
    JsonView::read(*document_, at_, depth_ + 1, key);
    passColon();
  }
  void value(JsonView& value) {
    JsonView::read(*document_, at_, depth_ + 1, value);
    if (value.isContainer()) passing_ = at_;
  }

 private:
  void passColon() {
    at_ = json_detail::skipSpace(at_, document_->end());
    at_ = json_detail::skipSpace(at_ + 1, document_->end());
  }

  json_detail::JsonDocument* document_ = nullptr;
  const char* open_ = nullptr;
  const char* at_ = nullptr;       ///< behind the last entry read; none once the end is read
  const char* passing_ = nullptr;  ///< the last entry read, an array or object not yet passed
  std::uint32_t depth_ = 0;
};

/// Walks the elements of an array view.
class JsonElementCursor {
 public:
  explicit JsonElementCursor(const JsonView& array) : walk_(array, JsonView::Kind::array) {}
  bool next(JsonView& element) {
    if (!walk_.next(']')) return false;
    walk_.value(element);
    return true;
  }

 private:
  JsonContainerWalk walk_;
};

/// Walks the members of an object view, in the order of the text.
class JsonMemberCursor {
 public:
  explicit JsonMemberCursor(const JsonView& object) : walk_(object, JsonView::Kind::object) {}
  bool next(std::string_view& key, JsonView& value) {
    if (!walk_.next('}')) return false;
    key = walk_.key();
    walk_.value(value);
    return true;
  }
  bool next(JsonView& key, JsonView& value) {
    if (!walk_.next('}')) return false;
    walk_.key(key);
    walk_.value(value);
    return true;
  }

 private:
  JsonContainerWalk walk_;
};

/// Whether `bytes` are UTF-8 text, as JSON text is.
bool isUtf8Text(std::string_view bytes);

/// Checks `text` whole and hands its top-level value to `use`, while the reading's meter counts what
/// the reading and `use` take (recordBudget of the text). Answers `json` false, without calling
/// `use`, when the text is refused for any reason (not JSON, not UTF-8, too deep, a fragment where
/// none is allowed, numbers beyond a double's range): the library's parser refuses it too, and
/// `parseJson` reports its error. Accepts nothing that `parseJson` refuses. `tooLarge` is the meter's
/// verdict: what `use` made of the text is then to be dropped.
template <class F>
JsonReading withJsonView(std::string_view text, const JsonParseOptions& options, F&& use) {
  return json_detail::withJsonViewImpl(text, options, &use, [](void* context, const JsonView& root) {
    (*static_cast<std::remove_reference_t<F>*>(context))(root);
  });
}

}  // namespace platform
