// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/JsonView.h"

#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/JsonTreeBuilder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <simdjson.h>

namespace platform {

namespace dom = simdjson::dom;
using json_detail::JsonTape;

// The views read the document's tape themselves (JsonView.h): reading it through simdjson's
// public elements and iterators costs about a third more on a reloaded app list. The tape is
// simdjson's internal layout, written against 3.0: a newer version must be checked before it is
// built against, and then this line moved on.
static_assert(simdjson::SIMDJSON_VERSION_MAJOR == 3 && simdjson::SIMDJSON_VERSION_MINOR == 0,
              "JsonView reads the tape layout of simdjson 3.0");
// Its kinds of words are simdjson's.
using simdjson::internal::tape_type;
static_assert(static_cast<char>(tape_type::STRING) == '"' && static_cast<char>(tape_type::START_OBJECT) == '{' &&
              static_cast<char>(tape_type::START_ARRAY) == '[' && static_cast<char>(tape_type::INT64) == 'l' &&
              static_cast<char>(tape_type::UINT64) == 'u' && static_cast<char>(tape_type::DOUBLE) == 'd' &&
              static_cast<char>(tape_type::TRUE_VALUE) == 't' && static_cast<char>(tape_type::FALSE_VALUE) == 'f' &&
              static_cast<char>(tape_type::NULL_VALUE) == 'n');
static_assert(simdjson::internal::JSON_VALUE_MASK == JsonTape::kPayload &&
              simdjson::internal::JSON_COUNT_MASK == JsonTape::kCount);
static_assert(kJsonParseReadsPastEnd == simdjson::SIMDJSON_PADDING);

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

Json JsonView::toJson() const {
  Json out;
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
        // The tree's parser reads whole numbers from 0 up as unsigned.
        if (value.integer() >= 0) {
          builder.number_unsigned(static_cast<std::uint64_t>(value.integer()));
        } else {
          builder.number_integer(value.integer());
        }
        break;
      case Kind::unsignedInteger:
        builder.number_unsigned(value.unsignedInteger());
        break;
      case Kind::floating:
        builder.number_float(value.floating(), {});
        break;
      case Kind::string: {
        std::string text(value.string());
        builder.string(text);
        break;
      }
      case Kind::array:
        builder.start_array(value.size());
        open.push_back({JsonElementCursor(value), JsonMemberCursor(JsonView()), false});
        break;
      case Kind::object:
        builder.start_object(value.size());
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

namespace json_detail {

namespace {

// Kept per thread between parses: its buffers grow to the largest text and are reused (making them
// anew costs more than the parse itself: page faults of about 2.5 times the text). They grow above
// kKeptParserFirstCapacity only for a thread that parses a second text of that size, as a reload of
// a large list does; its first such text, as a login's one large catalogue, and any text above
// kKeptParserCapacity get a parser of their own, which goes with its buffers (its index of the text
// and its copy of it) as soon as the text is parsed, and a document of their own, which goes once
// the text is read and which the walk of a long list gives back behind it as it goes: neither stays
// resident, and the records made from a list take the room of the parse they are made from.
struct ThreadParser {
  std::unique_ptr<dom::parser> parser;
  bool parsedLargeText = false;
  bool busy = false;
};

thread_local ThreadParser threadParser;

// Pages of [done, upTo) that lie wholly in it go back to the system; `done` moves up to them.
void giveBack(std::uintptr_t& done, std::uintptr_t upTo) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (done + page - 1) & ~(page - 1);
  const std::uintptr_t end = upTo & ~(page - 1);
  if (end <= begin) return;
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  done = end;
}

// A step of a MiB of tape.
constexpr std::uint32_t kGiveBackWords = (1u << 20) / sizeof(std::uint64_t);

}  // namespace

// How far a parse that goes once it is read has been given back, and where the next step is due.
struct TapeRelease {
  std::uintptr_t wordsDone = 0;    ///< the tape's pages below this address are given back
  std::uintptr_t stringsDone = 0;  ///< the string buffer's likewise
  std::uint32_t nextAt = 0;        ///< the tape index from which the next step is taken
};

void releaseBehind(const JsonTape& tape, std::uint32_t at) {
  auto& release = *tape.release;
  if (at < release.nextAt) return;
  release.nextAt = at + kGiveBackWords;
  giveBack(release.wordsDone, reinterpret_cast<std::uintptr_t>(tape.words + at));
  // The strings of this value and of all behind it lie from its first string on: an object's
  // first key, the word after its own.
  const std::uint64_t word = tape.words[at];
  if (static_cast<char>(word >> 56) != '{' || static_cast<std::uint32_t>(word) == at + 2) return;
  const std::uint64_t key = tape.words[at + 1];
  giveBack(release.stringsDone, reinterpret_cast<std::uintptr_t>(tape.strings + (key & JsonTape::kPayload)));
}

bool withJsonViewImpl(std::string_view text, std::size_t roomAfter, const JsonParseOptions& options, void* context,
                      void (*use)(void*, const JsonView&)) {
  auto& state = threadParser;
  // No text is no JSON (and an empty view may carry no buffer at all): the tree's road says so.
  if (text.empty() || state.busy) return false;
  // The tree's parser skips a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  state.busy = true;
  struct Idle {
    ThreadParser& state;
    ~Idle() { state.busy = false; }
  } idle{state};
  // The parser reads past the text's end: without room there, it works on a padded copy of its own.
  const bool copy = roomAfter < kJsonParseReadsPastEnd;
  std::unique_ptr<dom::document> own;
  const dom::document* document = nullptr;
  const bool large = text.size() > kKeptParserFirstCapacity;
  const bool keep = !large || (state.parsedLargeText && text.size() <= kKeptParserCapacity);
  if (large) state.parsedLargeText = true;
  if (keep) {
    if (!state.parser) state.parser = std::make_unique<dom::parser>();
    auto& parser = *state.parser;
    if (parser.max_depth() != options.maxDepth &&
        parser.allocate(std::max(parser.capacity(), text.size()), options.maxDepth)) {
      return false;
    }
    if (parser.parse(text.data(), text.size(), copy).error()) return false;
    document = &parser.doc;
  } else {
    own = std::make_unique<dom::document>();
    dom::parser parser;
    if (parser.allocate(text.size(), options.maxDepth)) return false;
    if (parser.parse_into_document(*own, text.data(), text.size(), copy).error()) return false;
    document = own.get();
  }
  // The tape's first word is the document's root; its value starts at the second.
  JsonTape tape{document->tape.get(), reinterpret_cast<const char*>(document->string_buf.get())};
  TapeRelease release;
  if (own) {
    release.wordsDone = reinterpret_cast<std::uintptr_t>(tape.words);
    release.stringsDone = reinterpret_cast<std::uintptr_t>(tape.strings);
    tape.release = &release;
  }
  std::uint32_t at = 1;
  JsonView top;
  JsonView::read(tape, at, top);
  if (!options.allowFragments && top.kind() != JsonView::Kind::array && top.kind() != JsonView::Kind::object) {
    return false;
  }
  use(context, top);
  return true;
}

}  // namespace json_detail

}  // namespace platform
