// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/JsonView.h"

#include "platform/foundation/JsonCoding.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <simdjson.h>

namespace platform {

namespace dom = simdjson::dom;
using json_detail::ParseHandle;

static_assert(kJsonParseReadsPastEnd == simdjson::SIMDJSON_PADDING);

// Moves simdjson's elements and iterators in and out of the views' handles.
struct JsonViewAccess {
  template <class T>
  static T load(const ParseHandle& handle) {
    static_assert(sizeof(T) <= sizeof(ParseHandle) && alignof(T) <= alignof(ParseHandle) &&
                  std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(static_cast<void*>(&value), handle.bytes, sizeof(T));
    return value;
  }
  template <class T>
  static void store(ParseHandle& handle, const T& value) {
    static_assert(sizeof(T) <= sizeof(ParseHandle) && alignof(T) <= alignof(ParseHandle) &&
                  std::is_trivially_copyable_v<T>);
    std::memcpy(handle.bytes, static_cast<const void*>(&value), sizeof(T));
  }

  /// Makes `view` the value of `element`.
  static void read(dom::element element, JsonView& view) {
    auto& value = view.value_;
    using Kind = JsonView::Kind;
    switch (element.type()) {
      case dom::element_type::STRING: {
        const std::string_view text = element.get_string().value_unsafe();
        view.kind_ = Kind::string;
        value.text.data = text.data();
        value.text.size = text.size();
        break;
      }
      case dom::element_type::OBJECT:
      case dom::element_type::ARRAY:
        view.kind_ = element.type() == dom::element_type::OBJECT ? Kind::object : Kind::array;
        store(value.container, element);
        break;
      case dom::element_type::INT64:
        view.kind_ = Kind::integer;
        value.integer = element.get_int64().value_unsafe();
        break;
      case dom::element_type::UINT64:
        view.kind_ = Kind::unsignedInteger;
        value.unsignedInteger = element.get_uint64().value_unsafe();
        break;
      case dom::element_type::DOUBLE:
        view.kind_ = Kind::floating;
        value.floating = element.get_double().value_unsafe();
        break;
      case dom::element_type::BOOL:
        view.kind_ = Kind::boolean;
        value.boolean = element.get_bool().value_unsafe();
        break;
      case dom::element_type::NULL_VALUE:
        view.kind_ = Kind::null;
        break;
    }
  }
  static dom::element element(const JsonView& view) { return load<dom::element>(view.value_.container); }

  template <class Cursor, class Container>
  static void open(Cursor& cursor, Container container) {
    store(cursor.at_, container.begin());
    store(cursor.end_, container.end());
  }
  template <class Iterator, class Cursor>
  static bool next(Cursor& cursor, Iterator& at) {
    at = load<Iterator>(cursor.at_);
    return at != load<Iterator>(cursor.end_);
  }
};

std::size_t JsonView::size() const {
  if (kind_ == Kind::array) return JsonViewAccess::element(*this).get_array().value_unsafe().size();
  if (kind_ == Kind::object) return JsonViewAccess::element(*this).get_object().value_unsafe().size();
  return 0;
}

JsonElementCursor::JsonElementCursor(const JsonView& array) {
  if (array.kind() == JsonView::Kind::array) {
    JsonViewAccess::open(*this, JsonViewAccess::element(array).get_array().value_unsafe());
  }
}

bool JsonElementCursor::next(JsonView& element) {
  dom::array::iterator at;
  if (!JsonViewAccess::next(*this, at)) return false;
  JsonViewAccess::read(*at, element);
  JsonViewAccess::store(at_, ++at);
  return true;
}

JsonMemberCursor::JsonMemberCursor(const JsonView& object) {
  if (object.kind() == JsonView::Kind::object) {
    JsonViewAccess::open(*this, JsonViewAccess::element(object).get_object().value_unsafe());
  }
}

bool JsonMemberCursor::next(std::string_view& key, JsonView& value) {
  dom::object::iterator at;
  if (!JsonViewAccess::next(*this, at)) return false;
  key = at.key();
  JsonViewAccess::read(at.value(), value);
  JsonViewAccess::store(at_, ++at);
  return true;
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
      JsonElementCursor elements(*this);
      JsonView element;
      while (elements.next(element)) out.push_back(element.toJson());
      return out;
    }
    case Kind::object: {
      // A repeated key keeps its first place and takes the last value, as the tree's parser does.
      Json out = Json::object();
      JsonMemberCursor members(*this);
      std::string_view key;
      JsonView value;
      while (members.next(key, value)) out[std::string(key)] = value.toJson();
      return out;
    }
  }
  return nullptr;
}

namespace json_detail {

namespace {

// Kept per thread between parses: its buffers grow to the largest text and are reused (making them
// anew costs more than the parse itself: page faults of about 2.5 times the text). They grow above
// kKeptParserFirstCapacity only for a thread that parses a second text of that size, as a reload of
// a large list does; its first such text, as a login's one large catalogue, and any text above
// kKeptParserCapacity get a parser of their own, which goes with its buffers (its index of the text
// and its copy of it) as soon as the text is parsed, and a document of their own, which goes once
// the text is read: neither stays resident.
struct ThreadParser {
  std::unique_ptr<dom::parser> parser;
  bool parsedLargeText = false;
  bool busy = false;
};

thread_local ThreadParser threadParser;

}  // namespace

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
  dom::element root;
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
    if (parser.parse(text.data(), text.size(), copy).get(root)) return false;
  } else {
    own = std::make_unique<dom::document>();
    dom::parser parser;
    if (parser.allocate(text.size(), options.maxDepth)) return false;
    if (parser.parse_into_document(*own, text.data(), text.size(), copy).get(root)) return false;
  }
  JsonView top;
  JsonViewAccess::read(root, top);
  if (!options.allowFragments && top.kind() != JsonView::Kind::array && top.kind() != JsonView::Kind::object) {
    return false;
  }
  use(context, top);
  return true;
}

}  // namespace json_detail

}  // namespace platform
