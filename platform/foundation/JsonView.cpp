// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/JsonView.h"

#include "platform/foundation/JsonCoding.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include <simdjson.h>

namespace platform {

namespace dom = simdjson::dom;

// The views keep simdjson's element and iterators in storage of their own (JsonView.h).
template <class T>
constexpr bool kFitsStorage = sizeof(T) == 16 && alignof(T) <= 8 && std::is_trivially_copyable_v<T>;
static_assert(kFitsStorage<dom::element> && kFitsStorage<dom::array::iterator> && kFitsStorage<dom::object::iterator>);
static_assert(kJsonParseReadsPastEnd == simdjson::SIMDJSON_PADDING);

struct JsonViewAccess {
  template <class T>
  static T load(const unsigned char (&bytes)[16]) {
    return std::bit_cast<T>(bytes);
  }
  template <class T>
  static void store(unsigned char (&bytes)[16], const T& value) {
    std::memcpy(bytes, &value, sizeof value);
  }

  static dom::element element(const JsonView& view) { return load<dom::element>(view.value_.element); }

  static JsonView of(dom::element element) {
    JsonView view;
    auto& value = view.value_;
    switch (element.type()) {
      case dom::element_type::ARRAY:
        view.kind_ = JsonView::Kind::array;
        store(value.element, element);
        break;
      case dom::element_type::OBJECT:
        view.kind_ = JsonView::Kind::object;
        store(value.element, element);
        break;
      case dom::element_type::INT64:
        view.kind_ = JsonView::Kind::integer;
        value.integer = element.get_int64().value_unsafe();
        break;
      case dom::element_type::UINT64:
        view.kind_ = JsonView::Kind::unsignedInteger;
        value.unsignedInteger = element.get_uint64().value_unsafe();
        break;
      case dom::element_type::DOUBLE:
        view.kind_ = JsonView::Kind::floating;
        value.floating = element.get_double().value_unsafe();
        break;
      case dom::element_type::STRING: {
        view.kind_ = JsonView::Kind::string;
        const std::string_view text = element.get_string().value_unsafe();
        value.text.data = text.data();
        value.text.size = text.size();
        break;
      }
      case dom::element_type::BOOL:
        view.kind_ = JsonView::Kind::boolean;
        value.boolean = element.get_bool().value_unsafe();
        break;
      case dom::element_type::NULL_VALUE:
        break;
    }
    return view;
  }
};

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
  switch (kind()) {
    case Kind::array:
      return dom::array(JsonViewAccess::element(*this)).size();
    case Kind::object:
      return dom::object(JsonViewAccess::element(*this)).size();
    default:
      return 0;
  }
}

Json JsonView::toJson() const {
  switch (kind()) {
    case Kind::null:
      return nullptr;
    case Kind::boolean:
      return boolean();
    case Kind::integer:
      return integer();
    case Kind::unsignedInteger:
      return unsignedInteger();
    case Kind::floating:
      return floating();
    case Kind::string:
      return std::string(string());
    case Kind::array: {
      Json out = Json::array();
      for (dom::element element : dom::array(JsonViewAccess::element(*this))) {
        out.push_back(JsonViewAccess::of(element).toJson());
      }
      return out;
    }
    case Kind::object: {
      // A repeated key keeps its first place and takes the last value, as the tree's parser does.
      Json out = Json::object();
      for (const dom::key_value_pair member : dom::object(JsonViewAccess::element(*this))) {
        out[std::string(member.key)] = JsonViewAccess::of(member.value).toJson();
      }
      return out;
    }
  }
  return nullptr;
}

JsonElementCursor::JsonElementCursor(const JsonView& array) {
  const dom::array elements(JsonViewAccess::element(array));
  JsonViewAccess::store(at_, elements.begin());
  JsonViewAccess::store(end_, elements.end());
}

bool JsonElementCursor::next(JsonView& element) {
  auto at = JsonViewAccess::load<dom::array::iterator>(at_);
  if (!(at != JsonViewAccess::load<dom::array::iterator>(end_))) return false;
  element = JsonViewAccess::of(*at);
  JsonViewAccess::store(at_, ++at);
  return true;
}

JsonMemberCursor::JsonMemberCursor(const JsonView& object) {
  const dom::object members(JsonViewAccess::element(object));
  JsonViewAccess::store(at_, members.begin());
  JsonViewAccess::store(end_, members.end());
}

bool JsonMemberCursor::next(std::string_view& key, JsonView& value) {
  auto at = JsonViewAccess::load<dom::object::iterator>(at_);
  if (!(at != JsonViewAccess::load<dom::object::iterator>(end_))) return false;
  key = at.key();
  value = JsonViewAccess::of(at.value());
  JsonViewAccess::store(at_, ++at);
  return true;
}

namespace json_detail {

namespace {

// Kept per thread between parses: its buffers grow to the largest text and are reused (making them
// anew costs more than the parse itself: page faults of about 2.5 times the text). They grow above
// kKeptParserFirstCapacity only for a thread that parses a second text of that size, as a reload of
// a large list does; its first such text, as a login's one large catalogue, and any text above
// kKeptParserCapacity get a parser of their own, which goes with its buffers (its index of the text
// and its copy of it) as soon as the text is parsed, and a document of their own, which goes once
// the text is read: neither stays resident, nor does more of their parse than the caller reads.
struct ThreadParser {
  std::unique_ptr<dom::parser> parser;
  bool parsedLargeText = false;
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

bool withJsonViewImpl(std::string_view text, std::size_t roomAfter, const JsonParseOptions& options, void* context,
                      void (*use)(void*, const JsonView&)) {
  auto& state = threadParser;
  // No text is no JSON (and an empty view may carry no buffer at all): the tree's road says so.
  if (text.empty() || state.busy) return false;
  if (hasSurrogateEscape(text)) return false;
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
  dom::element top;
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
    const auto root = parser.parse(text.data(), text.size(), copy);
    if (root.error()) return false;
    top = root.value_unsafe();
  } else {
    own = std::make_unique<dom::document>();
    dom::parser parser;
    if (parser.allocate(text.size(), options.maxDepth)) return false;
    const auto root = parser.parse_into_document(*own, text.data(), text.size(), copy);
    if (root.error()) return false;
    top = root.value_unsafe();
  }
  const auto type = top.type();
  if (!options.allowFragments && type != dom::element_type::ARRAY && type != dom::element_type::OBJECT) return false;
  use(context, JsonViewAccess::of(top));
  return true;
}

}  // namespace json_detail

}  // namespace platform
