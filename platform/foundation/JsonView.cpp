// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/JsonView.h"

#include "platform/foundation/HugePages.h"
#include "platform/foundation/JsonCoding.h"

#include <cstring>
#include <memory>
#include <new>

#include <simdjson.h>

namespace platform {

using simdjson::dom::element_type;
using simdjson::internal::tape_type;

// The views read simdjson's tape themselves (JsonView.h); its layout is checked here.
static_assert(static_cast<char>(tape_type::ROOT) == 'r' && static_cast<char>(tape_type::START_ARRAY) == '[' &&
              static_cast<char>(tape_type::START_OBJECT) == '{' && static_cast<char>(tape_type::END_ARRAY) == ']' &&
              static_cast<char>(tape_type::END_OBJECT) == '}' && static_cast<char>(tape_type::STRING) == '"' &&
              static_cast<char>(tape_type::INT64) == 'l' && static_cast<char>(tape_type::UINT64) == 'u' &&
              static_cast<char>(tape_type::DOUBLE) == 'd' && static_cast<char>(tape_type::TRUE_VALUE) == 't' &&
              static_cast<char>(tape_type::FALSE_VALUE) == 'f' && static_cast<char>(tape_type::NULL_VALUE) == 'n');
static_assert(simdjson::internal::JSON_VALUE_MASK == 0x00FFFFFFFFFFFFFF && simdjson::internal::JSON_COUNT_MASK == 0xFFFFFF);
static_assert(std::is_same_v<decltype(simdjson::dom::document::tape), std::unique_ptr<std::uint64_t[]>> &&
              std::is_same_v<decltype(simdjson::dom::document::string_buf), std::unique_ptr<std::uint8_t[]>>);

struct JsonViewAccess {
  static JsonView root(const json_detail::JsonTape& tape) { return JsonView(&tape, 1); }
};

double JsonView::number() const {
  switch (kind()) {
    case Kind::integer: return static_cast<double>(integer());
    case Kind::unsignedInteger: return static_cast<double>(unsignedInteger());
    default: return floating();
  }
}

bool JsonView::wholeInt64(std::int64_t& out) const {
  std::optional<std::int64_t> value;
  switch (kind()) {
    case Kind::integer: value = integer(); break;
    case Kind::unsignedInteger: value = json_detail::int64FromUnsigned(unsignedInteger()); break;
    case Kind::floating: value = json_detail::int64FromDouble(floating()); break;
    default: break;
  }
  if (value) out = *value;
  return value.has_value();
}

Json JsonView::toJson() const {
  switch (kind()) {
    case Kind::null: return nullptr;
    case Kind::boolean: return boolean();
    case Kind::integer: return integer();
    case Kind::unsignedInteger: return unsignedInteger();
    case Kind::floating: return floating();
    case Kind::string: return std::string(string());
    case Kind::array: {
      Json out = Json::array();
      JsonElementCursor cursor(*this);
      JsonView element;
      while (cursor.next(element)) out.push_back(element.toJson());
      return out;
    }
    case Kind::object: {
      // A repeated key keeps its first place and takes the last value, as the tree's parser does.
      Json out = Json::object();
      JsonMemberCursor cursor(*this);
      std::string_view key;
      JsonView value;
      while (cursor.next(key, value)) out[std::string(key)] = value.toJson();
      return out;
    }
  }
  return nullptr;
}

namespace json_detail {

namespace {

// Kept per thread between parses: its buffers grow to the largest text and are reused (making them
// anew costs more than the parse itself for an answer of some megabytes). For texts above this size
// they are given back after the parse, so a rare huge answer does not stay resident.
constexpr std::size_t kKeptParserCapacity = std::size_t{64} << 20;
// From this size on a text's parse buffers are worth huge pages (one huge page each at least).
constexpr std::size_t kLargeText = std::size_t{2} << 20;

struct ThreadParser {
  std::unique_ptr<simdjson::dom::parser> parser;
  bool busy = false;
};

thread_local ThreadParser threadParser;

// A "\u" escape of a UTF-16 surrogate: the tree's parser checks their pairing, so texts with one
// are left to it.
bool hasSurrogateEscape(std::string_view text) {
  for (auto at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 2)) {
    if (at + 3 < text.size() && text[at + 1] == 'u' && (text[at + 2] == 'd' || text[at + 2] == 'D')) {
      char c = text[at + 3];
      if ((c >= '8' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) return true;
    }
  }
  return false;
}

}  // namespace

bool withJsonViewImpl(std::string_view text, const JsonParseOptions& options, void* context,
                      void (*use)(void*, const JsonView&)) {
  auto& state = threadParser;
  // No text is no JSON (and an empty view may carry no buffer at all): the tree's road says so.
  if (text.empty() || state.busy) return false;
  if (hasSurrogateEscape(text)) return false;
  if (!state.parser) state.parser = std::make_unique<simdjson::dom::parser>();
  auto& parser = *state.parser;
  const auto* const indexesBefore = parser.implementation ? parser.implementation->structural_indexes.get() : nullptr;
  if (parser.max_depth() != options.maxDepth) {
    if (parser.allocate(std::max<std::size_t>(parser.capacity(), text.size()), options.maxDepth)) return false;
  }
  // The tree's parser skips a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  struct Busy {
    ThreadParser& state;
    explicit Busy(ThreadParser& s) : state(s) { state.busy = true; }
    ~Busy() {
      state.busy = false;
      if (state.parser->capacity() > kKeptParserCapacity) state.parser.reset();
    }
  } busy(state);
  // A text of some megabytes or more is parsed from a padded copy of its own, and buffers made for it
  // are on huge pages: they are fresh memory filled once, and in 4 KiB pages the faults cost more
  // than the parse itself. The buffers' sizes below are the least simdjson allocates for a capacity;
  // the document's own are made here, as the parse would make them only once it runs.
  const bool large = text.size() >= kLargeText;
  std::unique_ptr<char[]> padded;
  if (large) {
    if (parser.capacity() < text.size() && parser.allocate(text.size(), options.maxDepth)) return false;
    if (parser.implementation->structural_indexes.get() != indexesBefore) {
      preferHugePages(parser.implementation->structural_indexes.get(), text.size() * sizeof(std::uint32_t));
    }
    if (parser.doc.capacity() < text.size()) {
      if (parser.doc.allocate(text.size())) return false;
      preferHugePages(parser.doc.tape.get(), text.size() * sizeof(std::uint64_t));
      preferHugePages(parser.doc.string_buf.get(), text.size() / 3 * 5);
    }
    padded.reset(new (std::nothrow) char[text.size() + simdjson::SIMDJSON_PADDING]);
    if (!padded) return false;
    preferHugePages(padded.get(), text.size());
    std::memcpy(padded.get(), text.data(), text.size());
    std::memset(padded.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
  }
  auto root = large ? parser.parse(padded.get(), text.size(), false) : parser.parse(text.data(), text.size(), true);
  if (root.error()) return false;
  if (large) {
    // The view reads only the document's tape and strings: the copy and the structural index go
    // before the caller builds its own objects from the view (they would add to its peak).
    padded.reset();
    releasePages(parser.implementation->structural_indexes.get(),
                 (std::size_t{parser.implementation->n_structural_indexes} + 2) * sizeof(std::uint32_t));
  }
  auto type = root.value_unsafe().type();
  if (!options.allowFragments && type != element_type::ARRAY && type != element_type::OBJECT) return false;
  // The document's first word is its root marker; the top-level value follows it.
  const auto& document = parser.doc;
  if (static_cast<char>(document.tape[0] >> 56) != 'r') return false;
  const json_detail::JsonTape tape{document.tape.get(), document.string_buf.get()};
  // Once the caller is done with the view, a large text's document goes back to the kernel as well
  // (the buffers stay for the next parse), so that it does not stay resident under what was built.
  struct ReleaseDocument {
    const simdjson::dom::document* document;
    ~ReleaseDocument() {
      if (!document) return;
      const auto words = (document->tape[0] & simdjson::internal::JSON_VALUE_MASK) + 1;
      releasePages(document->tape.get(), words * sizeof(std::uint64_t));
      releasePages(document->string_buf.get(), document->capacity() / 3 * 5);
    }
  } release{large ? &document : nullptr};
  use(context, JsonViewAccess::root(tape));
  return true;
}

}  // namespace json_detail

}  // namespace platform
