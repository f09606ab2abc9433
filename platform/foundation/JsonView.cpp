// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/JsonView.h"

#include "platform/foundation/JsonCoding.h"

#include <cstring>
#include <memory>
#include <new>

#include <simdjson.h>

namespace platform {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// The views hold simdjson's handles by value; these are plain (document, index) pairs.
struct JsonViewAccess {
  static_assert(sizeof(element) <= sizeof(JsonView::storage_) && std::is_trivially_copyable_v<element>);
  static_assert(sizeof(array::iterator) * 2 <= sizeof(JsonElementCursor::storage_) &&
                std::is_trivially_copyable_v<array::iterator>);
  static_assert(sizeof(object::iterator) * 2 <= sizeof(JsonMemberCursor::storage_) &&
                std::is_trivially_copyable_v<object::iterator>);

  static element get(const JsonView& view) {
    element e;
    std::memcpy(static_cast<void*>(&e), view.storage_, sizeof e);
    return e;
  }
  static JsonView make(const element& e) {
    JsonView view;
    std::memcpy(view.storage_, static_cast<const void*>(&e), sizeof e);
    return view;
  }
  template <class Cursor, class Iterator>
  static void store(Cursor& cursor, const Iterator& at, const Iterator& end) {
    std::memcpy(cursor.storage_, static_cast<const void*>(&at), sizeof at);
    std::memcpy(cursor.storage_ + sizeof at, static_cast<const void*>(&end), sizeof end);
  }
  template <class Iterator, class Cursor>
  static Iterator* at(Cursor& cursor) {
    return std::launder(reinterpret_cast<Iterator*>(cursor.storage_));
  }
  template <class Iterator, class Cursor>
  static Iterator* end(Cursor& cursor) {
    return std::launder(reinterpret_cast<Iterator*>(cursor.storage_ + sizeof(Iterator)));
  }
};

namespace {

using Access = JsonViewAccess;

element_type typeOf(const JsonView& view) { return Access::get(view).type(); }

}  // namespace

JsonView::Kind JsonView::kind() const {
  switch (typeOf(*this)) {
    case element_type::ARRAY: return Kind::array;
    case element_type::OBJECT: return Kind::object;
    case element_type::INT64: return Kind::integer;
    case element_type::UINT64: return Kind::unsignedInteger;
    case element_type::DOUBLE: return Kind::floating;
    case element_type::STRING: return Kind::string;
    case element_type::BOOL: return Kind::boolean;
    case element_type::NULL_VALUE: return Kind::null;
  }
  return Kind::null;
}

bool JsonView::boolean() const { return Access::get(*this).get_bool().value_unsafe(); }
std::int64_t JsonView::integer() const { return Access::get(*this).get_int64().value_unsafe(); }
std::uint64_t JsonView::unsignedInteger() const { return Access::get(*this).get_uint64().value_unsafe(); }
double JsonView::floating() const { return Access::get(*this).get_double().value_unsafe(); }
std::string_view JsonView::string() const { return Access::get(*this).get_string().value_unsafe(); }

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

std::size_t JsonView::size() const {
  auto e = Access::get(*this);
  if (e.type() == element_type::ARRAY) return array(e).size();
  if (e.type() == element_type::OBJECT) return object(e).size();
  return 0;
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

JsonElementCursor::JsonElementCursor(const JsonView& view) {
  array a(Access::get(view));
  Access::store(*this, a.begin(), a.end());
}

bool JsonElementCursor::next(JsonView& element) {
  auto* at = Access::at<array::iterator>(*this);
  if (!(*at != *Access::end<array::iterator>(*this))) return false;
  element = Access::make(**at);
  ++*at;
  return true;
}

JsonMemberCursor::JsonMemberCursor(const JsonView& view) {
  object o(Access::get(view));
  Access::store(*this, o.begin(), o.end());
}

bool JsonMemberCursor::next(std::string_view& key, JsonView& value) {
  auto* at = Access::at<object::iterator>(*this);
  if (!(*at != *Access::end<object::iterator>(*this))) return false;
  key = at->key();
  value = Access::make(at->value());
  ++*at;
  return true;
}

namespace json_detail {

namespace {

// Kept per thread between parses: its buffers grow to the largest text and are reused (making them
// anew costs more than the parse itself for an answer of some megabytes). For texts above this size
// they are given back after the parse, so a rare huge answer does not stay resident.
constexpr std::size_t kKeptParserCapacity = std::size_t{64} << 20;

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
  auto root = parser.parse(text.data(), text.size(), true);
  if (root.error()) return false;
  auto type = root.value_unsafe().type();
  if (!options.allowFragments && type != element_type::ARRAY && type != element_type::OBJECT) return false;
  use(context, Access::make(root.value_unsafe()));
  return true;
}

}  // namespace json_detail

}  // namespace platform
