// SPDX-License-Identifier: Apache-2.0
#include "app/support/OlderJsonValues.h"

#include <algorithm>
#include <unordered_set>

#include "app/support/JsonHelper.h"
#include "platform/foundation/Log.h"

namespace brenvold {

// Each reading is written once over both roads: a view of the answer's bytes
// and, where the view refuses the text, the platform's tree. (A named
// namespace: the area builds as one unit.)
namespace olderreading {

using Json = platform::Json;
using JsonView = platform::JsonView;
using Kind = JsonView::Kind;

// Turns one JSON value into the forms the older getters give, from either a view over the answer's
// bytes or a parsed tree. Small overloads hide the difference between the two sources, and
// templates above them hold each reading once. Scalars are converted by JsonHelper, so its rules
// for numbers, flags and texts apply here too. The fromJson and fromJsonView pairs at the end only
// wrap these readings. An absent value still counts as decoded; the readings that build trees from
// a view fail when its budget was exceeded.
Kind kindOf(const JsonView& view) { return view.kind(); }
// Kinds without a counterpart in the view, such as the library's binary values, fall under null
// together with null itself.
Kind kindOf(const Json& json) {
  switch (json.type()) {
    case Json::value_t::boolean:
      return Kind::boolean;
    case Json::value_t::number_integer:
      return Kind::integer;
    case Json::value_t::number_unsigned:
      return Kind::unsignedInteger;
    case Json::value_t::number_float:
      return Kind::floating;
    case Json::value_t::string:
      return Kind::string;
    case Json::value_t::array:
      return Kind::array;
    case Json::value_t::object:
      return Kind::object;
    default:
      return Kind::null;
  }
}

std::string_view textOf(const JsonView& view) { return view.string(); }
// Needs a string, as get_ref throws for another type. The result points into `json` and holds only
// while that string is unchanged.
std::string_view textOf(const Json& json) { return json.get_ref<const std::string&>(); }

/// A scalar as the older reader parses it (the view's kinds are the parser's).
nlohmann::json scalarOf(const JsonView& view) {
  switch (view.kind()) {
    case Kind::boolean:
      return view.boolean();
    case Kind::integer:
      return view.integer();
    case Kind::unsignedInteger:
      return view.unsignedInteger();
    case Kind::floating:
      return view.floating();
    case Kind::string:
      return std::string(view.string());
    default:
      return nullptr;
  }
}
// Keeps signed, unsigned and floating numbers apart, because JsonHelper clamps and prints by
// stored type: a floating 5.0 must give "5.0", not "5". Arrays and objects come out as null, so
// callers test the kind first.
nlohmann::json scalarOf(const Json& json) {
  switch (json.type()) {
    case Json::value_t::boolean:
      return json.get<bool>();
    case Json::value_t::number_integer:
      return json.get<std::int64_t>();
    case Json::value_t::number_unsigned:
      return json.get<std::uint64_t>();
    case Json::value_t::number_float:
      return json.get<double>();
    case Json::value_t::string:
      return json.get<std::string>();
    default:
      return nullptr;
  }
}

// A key that is repeated in the text can reach `f` more than once, so callers that need one value
// per key must decide which one counts.
template <class F>
void eachMember(const JsonView& view, F&& f) {
  platform::JsonMemberCursor members(view);
  std::string_view key;
  JsonView value;
  while (members.next(key, value)) f(key, value);
}
// Callers check for an object first, since items() on an array would hand out the indexes as keys.
template <class F>
void eachMember(const Json& json, F&& f) {
  for (const auto& [key, value] : json.items()) f(std::string_view(key), value);
}

template <class F>
void eachElement(const JsonView& view, F&& f) {
  platform::JsonElementCursor elements(view);
  JsonView element;
  while (elements.next(element)) f(element);
}
template <class F>
void eachElement(const Json& json, F&& f) {
  for (const auto& element : json) f(element);
}

// Booleans count as numbers, in line with JsonHelper.
bool isNumberKind(Kind kind) {
  return kind == Kind::boolean || kind == Kind::integer || kind == Kind::unsignedInteger || kind == Kind::floating;
}

/// Whether the reading's meter has room for another value of the container `view`'s tree (a tree's
/// values are already made).
bool roomForTreeValue(const JsonView& view) { return view.hasRoom(0); }
bool roomForTreeValue(const Json&) { return true; }

/// Makes the array `out` with room for the elements of `node` where the reading's meter has room for
/// them, so that what it takes follows their count (a tree's arrays are already made).
void reserveTreeArray(nlohmann::json& out, const JsonView& node) {
  // `out` must already be an array, or get_ref throws. Without room for the whole block nothing is
  // reserved, and the array grows as elements are added, each checked on its own.
  const std::size_t count = node.size();
  if (node.hasRoom(count * sizeof(nlohmann::json))) out.get_ref<nlohmann::json::array_t&>().reserve(count);
}
void reserveTreeArray(nlohmann::json&, const Json&) {}

/// The tree of the value; past the answer's budget it is cut short, and the view says so.
template <class Node>
nlohmann::json treeOf(const Node& node) {
  switch (kindOf(node)) {
    case Kind::array: {
      // Made as an array before the walk, so an empty one stays [] and does not become null; the
      // object below is made first for the same reason.
      nlohmann::json out = nlohmann::json::array();
      reserveTreeArray(out, node);
      eachElement(node, [&](const auto& element) {
        // Room is asked for before each element is built, so once there is none the remaining
        // elements are passed over without building their trees.
        if (roomForTreeValue(node)) out.push_back(treeOf(element));
      });
      return out;
    }
    case Kind::object: {
      nlohmann::json out = nlohmann::json::object();
      eachMember(node, [&](std::string_view key, const auto& value) {
        // Assignment by key lets a repeated key overwrite the earlier value, so the last one
        // stays.
        if (roomForTreeValue(node)) out[std::string(key)] = treeOf(value);
      });
      return out;
    }
    default:
      return scalarOf(node);
  }
}

template <class Node>
std::optional<std::string> textOfValue(const Node& node) {
  const Kind kind = kindOf(node);
  if (kind == Kind::string) return JsonHelper::replacingAmpersandEntities(std::string(textOf(node)));
  if (isNumberKind(kind)) return JsonHelper::stringFromValue(scalarOf(node));
  if (kind != Kind::object) return std::nullopt;
  // The last "message" member decides, as it is the one the tree keeps.
  std::optional<std::string> message;
  eachMember(node, [&](std::string_view key, const auto& value) {
    if (key != "message") return;
    // The reset comes before the kind test so that a later member which is no string also clears
    // an earlier text: {"message": "a", "message": 1} gives none.
    message.reset();
    if (kindOf(value) == Kind::string) message.emplace(textOf(value));
  });
  return message;
}

template <class Node>
std::optional<std::string> localizedTextOfValue(const Node& node) {
  const Kind kind = kindOf(node);
  if (kind == Kind::string) return JsonHelper::replacingAmpersandEntities(std::string(textOf(node)));
  if (kind != Kind::object) return std::nullopt;
  // The older reader's objects keep their keys sorted: its first key is the
  // smallest.
  std::optional<std::string_view> first;
  std::optional<std::string> text;
  eachMember(node, [&](std::string_view key, const auto& value) {
    // Equal keys go on, so that the last of a repeated key wins. For {"fr": "x", "de": "y", "de":
    // "z"} the text goes from "x" to "y" to "z".
    if (first && key > *first) return;
    first = key;
    // Overwrites even with none: if the smallest key holds an array, the result is none although
    // another key has a text.
    text = textOfValue(value);
  });
  return text;
}

// Only numbers and strings are copied into a scalar. Null, arrays and objects give 0 at once, the
// same result JsonHelper::intFromValue has for them.
template <class Node>
std::int32_t intOfValue(const Node& node) {
  const Kind kind = kindOf(node);
  return isNumberKind(kind) || kind == Kind::string ? JsonHelper::intFromValue(scalarOf(node)) : 0;
}

template <class Node>
float floatOfValue(const Node& node) {
  const Kind kind = kindOf(node);
  return isNumberKind(kind) || kind == Kind::string ? JsonHelper::floatFromValue(scalarOf(node)) : 0;
}

// None, and not false, for null, arrays and objects, so the code that uses the value can tell "no
// answer" from a real false.
template <class Node>
std::optional<bool> boolOfValue(const Node& node) {
  const Kind kind = kindOf(node);
  return isNumberKind(kind) || kind == Kind::string ? JsonHelper::boolFromValue(scalarOf(node)) : std::nullopt;
}

// Null, arrays and objects give none; an empty string does too, through
// JsonHelper::doubleFromValue.
template <class Node>
std::optional<double> doubleOfValue(const Node& node) {
  const Kind kind = kindOf(node);
  return isNumberKind(kind) || kind == Kind::string ? JsonHelper::doubleFromValue(scalarOf(node)) : std::nullopt;
}

// Stricter than textOfValue: numbers and objects give none, and "&amp;" stays as it is.
template <class Node>
std::optional<std::string> stringOfValue(const Node& node) {
  if (kindOf(node) != Kind::string) return std::nullopt;
  return std::string(textOf(node));
}

template <class Node>
std::optional<std::string> lastKeyOf(const Node& node) {
  if (kindOf(node) != Kind::object) return std::nullopt;
  // The keys' views stay valid while the value is read.
  std::unordered_set<std::string_view> seen;
  std::optional<std::string_view> last;
  eachMember(node, [&](std::string_view key, const auto&) {
    // Only a key's first appearance moves `last`, so a repeat does not count as a new last key:
    // {"a": 1, "b": 2, "a": 3} gives "b".
    if (seen.insert(key).second) last = key;
  });
  if (!last) return std::nullopt;
  // Copied because the view points into the answer or the tree, which the result may outlive.
  return std::string(*last);
}

// Gives the number in its stored type, unconverted; a boolean stays a boolean.
template <class Node>
std::optional<nlohmann::json> numberOfValue(const Node& node) {
  if (!isNumberKind(kindOf(node))) return std::nullopt;
  return scalarOf(node);
}

// Follows JsonHelper::getArrayFromJson for a present value: 5 becomes [5] and null becomes [null],
// while an array is not wrapped again.
template <class Node>
nlohmann::json arrayTreeOf(const Node& node) {
  if (kindOf(node) == Kind::array) return treeOf(node);
  return nlohmann::json::array({treeOf(node)});
}

}  // namespace olderreading

void logUndecodedOlderAnswer(const platform::DecodeError& error, std::string_view answer) {
  // The parser's message may quote the text; a refused record's path and what it expected do not.
  std::string line(answer);
  // An error with neither the size flag nor a path is taken as a failure to parse, and gets fixed
  // words in place of its description. `answer` opens the line in both cases, so it is logged as
  // given.
  if (error.tooLarge || !error.path.empty()) {
    line += " was refused: " + error.description();
  } else {
    line += " is no JSON or nests deeper than 32 levels";
  }
  platform::Log::error("json", line);
}

platform::DecodeResult<OlderText> OlderText::fromJson(const platform::Json& json, const std::string&) {
  return OlderText{olderreading::textOfValue(json)};
}
// True even when no text was found: a value of the wrong kind is an empty result here, not a
// decoding error.
bool OlderText::fromJsonView(const platform::JsonView& view, OlderText& out) {
  out.value = olderreading::textOfValue(view);
  return true;
}

platform::DecodeResult<OlderLocalizedText> OlderLocalizedText::fromJson(const platform::Json& json,
                                                                        const std::string&) {
  return OlderLocalizedText{olderreading::localizedTextOfValue(json)};
}
bool OlderLocalizedText::fromJsonView(const platform::JsonView& view, OlderLocalizedText& out) {
  out.value = olderreading::localizedTextOfValue(view);
  return true;
}

platform::DecodeResult<OlderInt> OlderInt::fromJson(const platform::Json& json, const std::string&) {
  return OlderInt{olderreading::intOfValue(json)};
}
bool OlderInt::fromJsonView(const platform::JsonView& view, OlderInt& out) {
  out.value = olderreading::intOfValue(view);
  return true;
}

platform::DecodeResult<OlderFloat> OlderFloat::fromJson(const platform::Json& json, const std::string&) {
  return OlderFloat{olderreading::floatOfValue(json)};
}
bool OlderFloat::fromJsonView(const platform::JsonView& view, OlderFloat& out) {
  out.value = olderreading::floatOfValue(view);
  return true;
}

platform::DecodeResult<OlderBool> OlderBool::fromJson(const platform::Json& json, const std::string&) {
  return OlderBool{olderreading::boolOfValue(json)};
}
bool OlderBool::fromJsonView(const platform::JsonView& view, OlderBool& out) {
  out.value = olderreading::boolOfValue(view);
  return true;
}

platform::DecodeResult<OlderDouble> OlderDouble::fromJson(const platform::Json& json, const std::string&) {
  return OlderDouble{olderreading::doubleOfValue(json)};
}
bool OlderDouble::fromJsonView(const platform::JsonView& view, OlderDouble& out) {
  out.value = olderreading::doubleOfValue(view);
  return true;
}

platform::DecodeResult<OlderString> OlderString::fromJson(const platform::Json& json, const std::string&) {
  return OlderString{olderreading::stringOfValue(json)};
}
bool OlderString::fromJsonView(const platform::JsonView& view, OlderString& out) {
  out.value = olderreading::stringOfValue(view);
  return true;
}

platform::DecodeResult<OlderLastKey> OlderLastKey::fromJson(const platform::Json& json, const std::string&) {
  return OlderLastKey{olderreading::lastKeyOf(json)};
}
bool OlderLastKey::fromJsonView(const platform::JsonView& view, OlderLastKey& out) {
  out.value = olderreading::lastKeyOf(view);
  return true;
}

platform::DecodeResult<OlderNumber> OlderNumber::fromJson(const platform::Json& json, const std::string&) {
  return OlderNumber{olderreading::numberOfValue(json)};
}
bool OlderNumber::fromJsonView(const platform::JsonView& view, OlderNumber& out) {
  out.value = olderreading::numberOfValue(view);
  return true;
}

platform::DecodeResult<OlderTree> OlderTree::fromJson(const platform::Json& json, const std::string&) {
  return OlderTree{olderreading::treeOf(json)};
}
// Past the budget treeOf leaves values out, so the result is reported as failed and a shortened
// tree does not pass for the whole. The tree form above needs no such check, as its values already
// exist.
bool OlderTree::fromJsonView(const platform::JsonView& view, OlderTree& out) {
  out.value = olderreading::treeOf(view);
  return !view.overBudget();
}

platform::DecodeResult<OlderArrayTree> OlderArrayTree::fromJson(const platform::Json& json, const std::string&) {
  return OlderArrayTree{olderreading::arrayTreeOf(json)};
}
bool OlderArrayTree::fromJsonView(const platform::JsonView& view, OlderArrayTree& out) {
  out.value = olderreading::arrayTreeOf(view);
  return !view.overBudget();
}

platform::DecodeResult<OlderArrayText> OlderArrayText::fromJson(const platform::Json& json, const std::string&) {
  return OlderArrayText{olderreading::arrayTreeOf(json).dump()};
}
// Tries to write an array of plain strings straight from the view, which spares building a tree.
// Anything else, such as a number among the elements or a text with a quote, takes the way through
// arrayTreeOf and dump, and there the budget counts.
bool OlderArrayText::fromJsonView(const platform::JsonView& view, OlderArrayText& out) {
  // Strings that need no escape are written as the dump would write them.
  const auto plain = [](std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and look like
    // control characters. By default dump leaves valid non-ASCII text unescaped, so such bytes may
    // stay.
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
  };
  if (view.kind() == platform::JsonView::Kind::array) {
    std::string text = "[";
    bool written = true;
    olderreading::eachElement(view, [&](const platform::JsonView& element) {
      // Once one element does not fit, `written` stays false; the walk still runs to its end but
      // adds nothing, and the partial text is dropped.
      if (!written || element.kind() != platform::JsonView::Kind::string || !plain(element.string())) {
        written = false;
        return;
      }
      // A size above 1 means that something follows the "[", so a comma is due: "a" and "b" give
      // ["a","b"]. The quotes count too, so an empty first string is still followed by a comma.
      if (text.size() > 1) text += ',';
      text.append("\"").append(element.string()).append("\"");
    });
    if (written) {
      out.value = std::move(text) + "]";
      return true;
    }
  }
  out.value = olderreading::arrayTreeOf(view).dump();
  return !view.overBudget();
}

}  // namespace brenvold
