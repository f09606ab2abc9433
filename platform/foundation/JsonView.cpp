// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/JsonView.h"

#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/JsonTreeBuilder.h"

#include <malloc.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <simdjson.h>

namespace platform {

namespace json_detail {

namespace {

/// The text's length from which its reading hands back what it freed (see withJsonViewImpl).
constexpr std::size_t kHandBackAfterBytes = std::size_t{1} << 20;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The four hex digits at `at` (which holds at least four bytes), or -1.
int hex4(const char* at) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexValue(at[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char* writeUtf8(char* out, std::uint32_t code) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

/// A number with a fraction or an exponent (checked text), as the nearest double; none beyond a
/// double's range. What underflows is zero, as the C library reads it.
std::optional<double> floatingOf(const char* begin, const char* end) {
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error == std::errc() && stop == end) return value;
  // Out of range, one way or the other: the C library (in the C locale, whatever the process's)
  // says which.
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string copy(begin, end);
  value = ::strtod_l(copy.c_str(), nullptr, cLocale);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Bytes of eight copies of `byte`, and a word with each byte's top bit.
constexpr std::uint64_t repeated(std::uint8_t byte) { return 0x0101010101010101ull * byte; }
constexpr std::uint64_t kTopBits = repeated(0x80);

/// A top bit in each byte of `word` that is zero.
std::uint64_t zeroBytes(std::uint64_t word) { return (word - repeated(0x01)) & ~word & kTopBits; }

/// Behind the bytes at `at` that may stand in a string as they are (no quote, backslash or control
/// character), eight at a time while they last; at most a few such bytes are left before the stop.
const char* skipPlainText(const char* at, const char* end) {
  while (end - at >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    // A byte below 0x20 has none of the bits 0x60 once its top bit is set aside (so have 0x80-0x9F,
    // which the caller passes).
    const std::uint64_t control = zeroBytes(word & repeated(0x60));
    const std::uint64_t special = zeroBytes(word ^ repeated('"')) | zeroBytes(word ^ repeated('\\')) | control;
    if (special == 0) {
      at += 8;
      continue;
    }
    // The lowest byte marked is the first one that stops: the marks above it may be false, below none
    // is. In memory order that byte is the first only when the lowest byte comes first.
    if constexpr (std::endian::native == std::endian::little) at += std::countr_zero(special) / 8;
    break;
  }
  return at;
}

/// Checks JSON text, one value with spaces around it, without building anything.
class TextCheck {
 public:
  TextCheck(std::string_view text, const JsonParseOptions& options)
      : at_(text.data()), end_(text.data() + text.size()), options_(options) {}

  bool valid() {
    at_ = skipSpace(at_, end_);
    if (at_ == end_) return false;
    if (!options_.allowFragments && *at_ != '[' && *at_ != '{') return false;
    std::vector<char> open;  // the containers open, innermost last
    for (;;) {
      // A value.
      at_ = skipSpace(at_, end_);
      if (at_ == end_) return false;
      const char c = *at_;
      if (c == '[' || c == '{') {
        if (open.size() >= options_.maxDepth) return false;
        open.push_back(c);
        at_ = skipSpace(at_ + 1, end_);
        if (at_ == end_) return false;
        if (*at_ == (c == '[' ? ']' : '}')) {
          open.pop_back();
          ++at_;
        } else {
          if (c == '{' && !member()) return false;
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // What follows it: a comma and another value, or the end of containers.
      for (;;) {
        at_ = skipSpace(at_, end_);
        if (open.empty()) return at_ == end_;
        if (at_ == end_) return false;
        if (*at_ == ',') {
          at_ = skipSpace(at_ + 1, end_);
          if (open.back() == '{' && !member()) return false;
          break;
        }
        if (*at_ != (open.back() == '[' ? ']' : '}')) return false;
        open.pop_back();
        ++at_;
      }
    }
  }

 private:
  /// A member's key and colon.
  bool member() {
    if (at_ == end_ || *at_ != '"' || !string()) return false;
    at_ = skipSpace(at_, end_);
    if (at_ == end_ || *at_ != ':') return false;
    ++at_;
    return true;
  }

  bool scalar() {
    switch (*at_) {
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) {
      return false;
    }
    at_ += word.size();
    return true;
  }

  bool string() {
    ++at_;
    for (;;) {
      at_ = skipPlainText(at_, end_);
      if (at_ == end_) return false;
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        ++at_;
        continue;
      }
      if (end_ - at_ < 2) return false;
      const char escaped = at_[1];
      if (escaped != 'u') {
        if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) return false;
        at_ += 2;
        continue;
      }
      if (end_ - at_ < 6) return false;
      const int unit = hex4(at_ + 2);
      if (unit < 0 || isLowSurrogate(unit)) return false;
      at_ += 6;
      if (!isHighSurrogate(unit)) continue;
      // A high surrogate is the first of a pair.
      if (end_ - at_ < 6 || at_[0] != '\\' || at_[1] != 'u' || !isLowSurrogate(hex4(at_ + 2))) return false;
      at_ += 6;
    }
  }

  bool number() {
    const char* begin = at_;
    const bool negative = *at_ == '-';
    if (negative) ++at_;
    if (at_ == end_ || !isDigit(*at_)) return false;
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_ != end_ && isDigit(*at_)) ++at_;
    }
    bool whole = true;
    if (at_ != end_ && *at_ == '.') {
      whole = false;
      ++at_;
      if (at_ == end_ || !isDigit(*at_)) return false;
      while (at_ != end_ && isDigit(*at_)) ++at_;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      whole = false;
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || !isDigit(*at_)) return false;
      while (at_ != end_ && isDigit(*at_)) ++at_;
    }
    if (!whole) return floatingOf(begin, at_).has_value();
    // A whole number that fits in 64 bits (signed when negative) is read as one; beyond, the
    // tree's parser reads it as a double, refused beyond a double's range.
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(begin + (negative ? 1 : 0), at_, value);
    if (error == std::errc() && (!negative || value <= std::uint64_t{1} << 63)) return true;
    return floatingOf(begin, at_).has_value();
  }

  const char* at_;
  const char* end_;
  const JsonParseOptions& options_;
};

}  // namespace

char* unescapeInto(std::string_view raw, char* out) {
  const char* at = raw.data();
  const char* end = at + raw.size();
  for (;;) {
    const auto* backslash = static_cast<const char*>(std::memchr(at, '\\', end - at));
    if (backslash == nullptr) {
      std::memcpy(out, at, end - at);
      return out + (end - at);
    }
    std::memcpy(out, at, backslash - at);
    out += backslash - at;
    const char escaped = backslash[1];
    at = backslash + 2;
    switch (escaped) {
      case 'b':
        *out++ = '\b';
        break;
      case 'f':
        *out++ = '\f';
        break;
      case 'n':
        *out++ = '\n';
        break;
      case 'r':
        *out++ = '\r';
        break;
      case 't':
        *out++ = '\t';
        break;
      case 'u': {
        auto code = static_cast<std::uint32_t>(hex4(at));
        at += 4;
        if (isHighSurrogate(static_cast<int>(code))) {
          code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(hex4(at + 2)) - 0xDC00);
          at += 6;
        }
        out = writeUtf8(out, code);
        break;
      }
      default:  // '"', '\\', '/'
        *out++ = escaped;
        break;
    }
  }
}

void appendUnescaped(std::string_view raw, std::string& out) {
  const std::size_t before = out.size();
  out.resize(before + raw.size());
  out.resize(unescapeInto(raw, out.data() + before) - out.data());
}

std::string_view JsonDocument::unescaped(std::string_view raw) {
  if (!resolved_) resolved_ = std::make_unique_for_overwrite<char[]>(end_ - begin_);
  char* place = resolved_.get() + (raw.data() - begin_);
  return {place, static_cast<std::size_t>(unescapeInto(raw, place) - place)};
}

const char* JsonDocument::scanPast(const char* open) const {
  std::size_t depth = 0;
  for (const char* at = open;; ++at) {
    switch (*at) {
      case '"':
        at = closingQuote(static_cast<const char*>(std::memchr(at + 1, '"', end_ - (at + 1))), end_);
        break;
      case '[':
      case '{':
        ++depth;
        break;
      case ']':
      case '}':
        if (--depth == 0) return at + 1;
        break;
      default:
        break;
    }
  }
}

namespace {

/// The count of entries of each array and object of the checked text that opens at `open` (an array
/// or object), in the order they open.
std::vector<std::uint32_t> containerCounts(const char* open, const char* end) {
  // Two walks: the first finds how many containers there are and how deep they go, so that what the
  // second keeps is made at its size.
  std::vector<std::uint32_t> counts;
  std::vector<std::uint32_t> stack;  // the open containers' places in `counts`, innermost last
  std::size_t containers = 0;
  std::size_t deepest = 0;
  for (const bool keep : {false, true}) {
    std::uint32_t place = 0;
    std::size_t depth = 0;
    bool any = true;  // whether the innermost open container holds a value yet
    // A value begins: the first of its container counts one (each comma counts one more).
    const auto value = [&] {
      if (!any && keep) ++counts[stack.back()];
      any = true;
    };
    for (const char* at = open;; ++at) {
      switch (*at) {
        case '"':
          value();
          at = closingQuote(static_cast<const char*>(std::memchr(at + 1, '"', end - (at + 1))), end);
          break;
        case '[':
        case '{':
          value();
          if (keep) {
            stack.push_back(place);
            counts.push_back(0);
          }
          ++place;
          ++depth;
          deepest = std::max(deepest, depth);
          any = false;
          break;
        case ']':
        case '}':
          if (keep) stack.pop_back();
          --depth;
          any = true;
          break;
        case ',':
          if (keep) ++counts[stack.back()];
          break;
        case ' ':
        case '\n':
        case '\r':
        case '\t':
        case ':':
          break;
        default:
          value();
          break;
      }
      if (depth == 0) break;
    }
    containers = place;
    if (!keep) {
      counts.reserve(containers);
      stack.reserve(deepest);
    }
  }
  return counts;
}

}  // namespace

JsonReading withJsonViewImpl(std::string_view text, const JsonParseOptions& options, void* context,
                             void (*use)(void*, const JsonView&)) {
  // The tree's parser skips a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!isUtf8Text(text) || !TextCheck(text, options).valid()) return {};
  // One meter for all that the reading takes, the document's own tables included.
  const auto verdict = AnswerMeter::measure(recordBudget(text.size()), [&](AnswerMeter& meter) {
    JsonDocument document(text, meter);
    const char* at = skipSpace(text.data(), document.end());
    JsonView root;
    JsonView::read(document, at, 1, root);
    use(context, root);
  });
  // What the reading of a long text made and dropped (the records of a refused reading, the old
  // blocks of grown lists, its resolved strings) lies free in the heap, where the allocator keeps it
  // for later: handed back to the system once the reading has ended, so that the program's size
  // after an answer follows what it keeps.
  if (text.size() >= kHandBackAfterBytes) malloc_trim(0);
  return {.json = true, .tooLarge = verdict.overBudget};
}

}  // namespace json_detail

bool isUtf8Text(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

void JsonView::readNumber(const char*& at, const char* end, JsonView& view) {
  const char* begin = at;
  const bool negative = *at == '-';
  if (negative) ++at;
  std::uint64_t whole = 0;
  bool fits = true;  // in 64 bits
  for (; at != end && json_detail::isDigit(*at); ++at) {
    fits = fits && !__builtin_mul_overflow(whole, 10, &whole) &&
           !__builtin_add_overflow(whole, static_cast<std::uint64_t>(*at - '0'), &whole);
  }
  const bool whole64 = fits && (!negative || whole <= std::uint64_t{1} << 63);
  if (at != end && (*at == '.' || *at == 'e' || *at == 'E')) {
    const auto inNumber = [](char c) {
      return json_detail::isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    };
    while (at != end && inNumber(*at)) ++at;
  } else if (whole64) {
    // As the tree's parser reads them: unsigned from 0 up, signed below (and `-0`).
    if (negative) {
      // At most 2^63, whose negation wraps to INT64_MIN itself.
      view.kind_ = Kind::integer;
      view.value_.integer = static_cast<std::int64_t>(std::uint64_t{0} - whole);
    } else {
      view.kind_ = Kind::unsignedInteger;
      view.value_.unsignedInteger = whole;
    }
    return;
  }
  // A fraction, an exponent or a whole number beyond 64 bits: a double, as the tree's parser
  // reads them (checked to be in range).
  view.kind_ = Kind::floating;
  view.value_.floating = *json_detail::floatingOf(begin, at);
}

double JsonView::number() const {
  switch (kind()) {
    case Kind::integer:
      return static_cast<double>(integer());
    case Kind::unsignedInteger:
      return static_cast<double>(unsignedInteger());
    default:
      return floating();
  }
}

bool JsonView::wholeInt64(std::int64_t& out) const {
  std::optional<std::int64_t> value;
  switch (kind()) {
    case Kind::integer:
      value = integer();
      break;
    case Kind::unsignedInteger:
      value = json_detail::int64FromUnsigned(unsignedInteger());
      break;
    case Kind::floating:
      value = json_detail::int64FromDouble(floating());
      break;
    default:
      break;
  }
  if (value) out = *value;
  return value.has_value();
}

std::size_t JsonView::size() const {
  std::size_t count = 0;
  JsonView member;
  if (kind_ == Kind::array) {
    JsonElementCursor elements(*this);
    while (elements.next(member)) ++count;
  } else if (kind_ == Kind::object) {
    JsonMemberCursor members(*this);
    std::string_view key;
    while (members.next(key, member)) ++count;
  }
  return count;
}

Json JsonView::toJson(bool bounded) const {
  Json out;
  // Each container is made with room for its entries, so that what a tree takes follows its count
  // (a list that doubled as it grew would take twice as much past each power of two): one more walk
  // over the text.
  const auto counts = isContainer()
                          ? json_detail::containerCounts(value_.container.open, value_.container.document->end())
                          : std::vector<std::uint32_t>();
  std::size_t opened = 0;
  const auto roomFor = [&](std::size_t count, std::size_t bytes) -> std::size_t {
    return !bounded || hasRoom(count * bytes) ? count : 0;
  };
  json_detail::JsonTreeBuilder builder(out);
  // Walked without recursion, each open container's cursor on a stack.
  struct Open {
    JsonElementCursor elements;
    JsonMemberCursor members;
    bool object;
  };
  std::vector<Open> open;
  const auto give = [&](const JsonView& value) {
    switch (value.kind()) {
      case Kind::null:
        builder.null();
        break;
      case Kind::boolean:
        builder.boolean(value.boolean());
        break;
      case Kind::integer:
        builder.number_integer(value.integer());
        break;
      case Kind::unsignedInteger:
        builder.number_unsigned(value.unsignedInteger());
        break;
      case Kind::floating:
        builder.number_float(value.floating(), {});
        break;
      case Kind::string: {
        // Resolved straight into the tree's string.
        const auto& raw = value.value_.text;
        std::string text;
        if (raw.document == nullptr) {
          text.assign(raw.data, raw.size);
        } else {
          json_detail::appendUnescaped({raw.data, raw.size}, text);
        }
        builder.string(text);
        break;
      }
      // A container made for a record is made with room for its entries only where the meter has
      // room for them; where not, the reading refuses it before its next value.
      case Kind::array:
        builder.start_array(roomFor(counts[opened++], sizeof(Json)));
        open.push_back({JsonElementCursor(value), JsonMemberCursor(JsonView()), false});
        break;
      case Kind::object:
        builder.start_object(roomFor(counts[opened++], sizeof(Json::object_t::value_type)));
        open.push_back({JsonElementCursor(JsonView()), JsonMemberCursor(value), true});
        break;
    }
  };
  give(*this);
  std::string_view key;
  JsonView next;
  while (!open.empty()) {
    auto& top = open.back();
    if (top.object ? top.members.next(key, next) : top.elements.next(next)) {
      if (bounded && !hasRoom(0)) break;  // cut short: the reading refuses it
      if (top.object) {
        std::string name(key);
        builder.key(name);
      }
      give(next);
    } else {
      if (top.object) {
        builder.end_object();
      } else {
        builder.end_array();
      }
      open.pop_back();
    }
  }
  return out;
}

}  // namespace platform
