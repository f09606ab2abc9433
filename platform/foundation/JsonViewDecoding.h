// SPDX-License-Identifier: Apache-2.0
#pragma once

// Decoding straight from a JsonView (included by JsonCoding.h): the same rules as the codings over
// a tree, without building one. Records that list their fields are read member by member in the
// order of the text, each key matched against the field list without allocating; containers,
// enumerations and the basic types are read from the view; a type with its own `fromJson` may give a
// `static bool fromJsonView(const JsonView&, T&)` with the same result; any other type gets the
// tree of its own value and its usual coding.
//
// A reading either gives exactly the value the tree's coding gives or refuses. It refuses on every
// failure (a key repeated in a record or map is read again, its last value counting as in the tree,
// which holds whatever an earlier value of it was); `decodeJsonText` then
// decodes a short text through the tree, which names the failing field. Errors of short texts thus
// stay as they were; a long text is never made a tree, not even to name its fault: the reading
// notes the failing field's path while it unwinds (JsonRefusal).
//
// What a reading makes is counted by the reading's meter (AnswerMeter, JsonView.h's budget), whatever
// makes it; a road asks it for room before it grows a block (a list before it is made, each of its
// elements, a map's entry, a shared record, a tree's value). Past the budget the reading refuses, and
// `decodeJsonText` fails with a DecodeError that is `tooLarge`, without the tree's road; the short
// text's road through the tree is counted against the same budget.

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "platform/foundation/JsonRecordCoding.h"
#include "platform/foundation/JsonView.h"

namespace platform {

namespace json_detail {

/// std::vector<T> or a list type with the same coding, filled in order.
template <class T>
concept ListOfValues = requires(T& list, std::size_t count) {
  typename T::value_type;
  list.clear();
  list.reserve(count);
  { list.capacity() } -> std::convertible_to<std::size_t>;
  list.emplace_back();
};
/// std::map<std::string, V> or a map-like type with the same coding.
template <class T>
concept StringKeyedMap = std::same_as<typename T::key_type, std::string> &&
                         requires(T& map, std::string key, typename T::mapped_type value) {
                           map.insert_or_assign(std::move(key), std::move(value));
                           map.clear();
                         };
template <class T>
struct IsIntegerMap : std::false_type {};
template <class V>
struct IsIntegerMap<std::map<std::int64_t, V>> : std::true_type {};
template <class T>
struct IsSharedRecord : std::false_type {};
template <FieldListRecord R>
struct IsSharedRecord<std::shared_ptr<R>> : std::true_type {};

/// Fields a record may list for the view's reading, a bit each in one word (more fall back to the tree).
inline constexpr std::size_t kMaxViewFields = 64;

template <class T>
bool readView(const JsonView& view, T& out);

/// What a reading of T expects, in the words of the tree's errors.
template <class T>
constexpr std::string_view expectedOf() {
  if constexpr (std::is_same_v<T, bool>) {
    return "a Boolean";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "text";
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return "a whole number that fits in 64 bits";
  } else if constexpr (std::is_same_v<T, int>) {
    return "a whole number that fits in 32 bits";
  } else if constexpr (std::is_same_v<T, double>) {
    return "a number";
  } else if constexpr (RawEnum<T>) {
    return "a known value";
  } else if constexpr (OptionalMember<T>) {
    return expectedOf<typename T::value_type>();
  } else if constexpr (ListOfValues<T>) {
    return "a list";
  } else if constexpr (StringKeyedMap<T> || IsIntegerMap<T>::value || IsSharedRecord<T>::value || FieldListRecord<T>) {
    return "an object";
  } else if constexpr (requires { std::string_view(T::kExpectedValue); }) {
    // A type with a reading of its own that reads what another type does.
    return T::kExpectedValue;
  } else {
    return "a value of its kind";
  }
}

/// Notes, while a refused reading unwinds through `container`, that its entry `step` (".key" or
/// "[n]") failed: a step out of the entry's own `value` where its reading began the trail, else the
/// trail's start, where `expected` was not found. Nothing is noted for a text refused as too large.
inline void unwindRefusal(const JsonView& container, const JsonView& value, std::string step,
                          std::string_view expected) {
  auto* document = container.document();
  if (document == nullptr || document->overBudget()) return;
  auto& refusal = document->refusal();
  if (refusal.container == nullptr || refusal.container != value.opening()) {
    refusal.steps.clear();
    refusal.expected = expected;
  }
  refusal.steps.push_back(std::move(step));
  refusal.container = container.opening();
}

/// Makes `list` (empty) with room for `count` elements, read from the container `view`, where the
/// reading's meter has room for them: a list made at its size takes what its count asks, never the
/// double of a list grown by steps, so that what a reading takes follows its elements.
template <class List>
bool reserveElements(const JsonView& view, List& list, std::size_t count) {
  using T = typename List::value_type;
  if (!view.hasRoom(count * sizeof(T))) return false;
  list.reserve(count);
  return true;
}

/// The elements of the array `view` that `makes` takes (it is asked again as they are read).
template <class Makes>
std::size_t elementsMade(const JsonView& view, Makes&& makes) {
  std::size_t count = 0;
  JsonElementCursor elements(view);
  JsonView element;
  while (elements.next(element)) count += makes(element) ? 1 : 0;
  return count;
}

/// Reads the elements of the array `view` that `makes` takes into the list `out`, made with room for
/// all of them once the first is read (reserveElements; a list whose first element is refused is
/// refused there, whatever its length), each read where the reading's meter still has room.
/// Counting them first walks the array once more: a list of records whose fields hold lists is walked
/// once per level of such nesting in the record types, a small and fixed number.
template <ListOfValues List, class Makes>
bool readElementsView(const JsonView& view, List& out, Makes&& makes) {
  using T = typename List::value_type;
  out.clear();
  const std::size_t count = elementsMade(view, makes);
  JsonElementCursor elements(view);
  JsonView element;
  for (std::size_t index = 0; elements.next(element); ++index) {
    if (!makes(element)) continue;
    if (!view.hasRoom(0)) return false;
    bool read = false;
    if (out.empty()) {
      T first{};
      read = readView(element, first) && reserveElements(view, out, count);
      if (read) out.push_back(std::move(first));
    } else {
      read = readView(element, out.emplace_back());
    }
    if (!read) {
      unwindRefusal(view, element, "[" + std::to_string(index) + "]", expectedOf<T>());
      return false;
    }
  }
  return true;
}

/// The path and reason a refused reading noted, as the tree's decoding would name them.
DecodeError refusalError(JsonDocument& document);

/// A record's field list as a table, made once per type: each field's key, its place in the
/// record and its reader, so that a member of the text finds its field without walking the list.
template <FieldListRecord R>
class ViewFieldTable {
 public:
  struct Entry {
    std::string_view key;
    std::size_t offset = 0;
    bool (*read)(const JsonView&, void* field) = nullptr;
    void (*reset)(void* field) = nullptr;  ///< null for a required field
    std::string_view expected;
  };

  static const ViewFieldTable& instance() {
    static const ViewFieldTable table;
    return table;
  }

  /// False when the list cannot be read through the table (a field outside the record, a key
  /// listed twice, too many fields): the tree's road reads such records.
  bool usable() const { return usable_; }
  const Entry* entries() const { return entries_.data(); }
  std::size_t size() const { return size_; }
  /// A bit per field, each set: what a record's reading has seen when every field came.
  std::uint64_t allFields() const { return allFields_; }

  /// The field the key names, looking first at `expected` (members usually come in list order).
  std::size_t find(std::string_view key, std::size_t expected) const {
    if (expected < size_ && sameKey(entries_[expected].key, key)) return expected;
    for (std::size_t at = 0; at < size_; ++at) {
      if (sameKey(entries_[at].key, key)) return at;
    }
    return size_;
  }

 private:
  ViewFieldTable() {
    R probe{};
    const auto* base = reinterpret_cast<const unsigned char*>(&probe);
    R::fields(probe, [&](std::string_view key, auto& field) {
      using Field = std::decay_t<decltype(field)>;
      const auto* at = reinterpret_cast<const unsigned char*>(&field);
      if (at < base || at + sizeof(Field) > base + sizeof(R)) usable_ = false;
      Entry entry{key, static_cast<std::size_t>(at - base),
                  [](const JsonView& view, void* place) { return readView(view, *static_cast<Field*>(place)); },
                  nullptr, expectedOf<Field>()};
      if constexpr (OptionalMember<Field>) entry.reset = [](void* place) { static_cast<Field*>(place)->reset(); };
      for (const auto& earlier : entries_) usable_ = usable_ && earlier.key != key;
      entries_.push_back(entry);
    });
    size_ = entries_.size();
    if (size_ > kMaxViewFields) usable_ = false;
    if (usable_) allFields_ = size_ == kMaxViewFields ? ~std::uint64_t{0} : (std::uint64_t{1} << size_) - 1;
  }

  std::vector<Entry> entries_;
  std::size_t size_ = 0;  ///< the entries' count, kept apart: a vector's size is a division
  bool usable_ = true;
  std::uint64_t allFields_ = 0;
};

template <FieldListRecord R>
bool readRecordView(const JsonView& view, R& record) {
  if (view.kind() != JsonView::Kind::object) return false;
  const auto& table = ViewFieldTable<R>::instance();
  if (!table.usable()) return false;
  const auto* entries = table.entries();
  const std::size_t count = table.size();
  auto* base = reinterpret_cast<unsigned char*>(&record);
  std::uint64_t seen = 0;    // a bit per field
  std::uint64_t failed = 0;  // the fields whose last value so far was refused
  JsonMemberCursor members(view);
  std::string_view key;
  JsonView value;
  std::size_t expected = 0;
  while (members.next(key, value)) {
    const std::size_t at = table.find(key, expected);
    if (at == count) continue;  // a key the record does not know
    // A repeated key is read again: its last value counts, as in the tree, so a refused value
    // refuses the record only where no later one of its key reads.
    const std::uint64_t bit = std::uint64_t{1} << at;
    seen |= bit;
    expected = at + 1;
    if (entries[at].read(value, base + entries[at].offset)) {
      if ((failed & bit) != 0) {
        failed &= ~bit;
        if (failed == 0) view.document()->refusal() = {};
      }
      continue;
    }
    if (view.overBudget()) return false;
    unwindRefusal(view, value, "." + std::string(key), entries[at].expected);
    failed |= bit;
  }
  if (failed != 0) return false;
  if (seen == table.allFields()) return true;
  // Keys not in the text: a required field fails, an optional one is absent.
  for (std::size_t at = 0; at < count; ++at) {
    if (seen & (std::uint64_t{1} << at)) continue;
    if (!entries[at].reset) {
      unwindRefusal(view, JsonView(), "." + std::string(entries[at].key), "the key, which is missing");
      return false;
    }
    entries[at].reset(base + entries[at].offset);
  }
  return true;
}

/// Reads the object `view` into a map as the tree's coding reads it: a repeated key holds its last
/// value, and a key whose last value is refused refuses the map. The tree keeps a repeated key where
/// it came first, so of keys that name one number ("1", "01") the one that came first last holds.
template <class Map>
bool readMapView(const JsonView& view, Map& out) {
  out.clear();
  std::unordered_set<std::string_view> failed;    // keys whose last value so far was refused
  std::map<std::int64_t, std::string_view> held;  // of a number's keys, the one whose value is held
  std::unordered_set<std::string_view> passed;    // keys that held a number before a later key
  JsonMemberCursor members(view);
  std::string_view key;
  JsonView value;
  // What an entry takes, asked for before it is made: its key, value and the links of its node; of a
  // map keyed by numbers, one more for which key holds its number.
  constexpr std::size_t entryBytes = sizeof(typename Map::value_type) + 4 * sizeof(void*);
  constexpr std::size_t heldBytes = StringKeyedMap<Map> ? 0 : sizeof(*held.begin()) + 4 * sizeof(void*);
  // Where the next key goes when the keys come in order, as a server's sorted map sends them: the
  // map then takes each entry in constant time; a key out of order is looked up as usual.
  auto next = out.end();
  while (members.next(key, value)) {
    if (!view.hasRoom(entryBytes + heldBytes)) return false;
    typename Map::key_type name{};
    bool holds = true;
    if constexpr (StringKeyedMap<Map>) {
      name = std::string(key);
    } else {
      auto number = parseDecimalInt64(key);
      if (!number) {
        unwindRefusal(view, JsonView(), std::string(kMapEntryStep), "a key that is a decimal 64-bit integer");
        return false;
      }
      name = *number;
      auto [holder, first] = held.try_emplace(*number, key);
      if (!first && holder->second != key) {
        holds = !passed.contains(key);  // else it came before the key that holds the number
        if (holds) {
          passed.insert(holder->second);
          holder->second = key;
        }
      }
    }
    typename Map::mapped_type decoded{};
    if (!readView(value, decoded)) {
      if (view.overBudget()) return false;
      unwindRefusal(view, value, std::string(kMapEntryStep), expectedOf<typename Map::mapped_type>());
      failed.insert(key);
      continue;
    }
    if (failed.erase(key) != 0 && failed.empty()) view.document()->refusal() = {};
    if (holds) next = std::next(out.insert_or_assign(next, std::move(name), std::move(decoded)));
  }
  return failed.empty();
}

template <class T>
bool readView(const JsonView& view, T& out) {
  using Kind = JsonView::Kind;
  if constexpr (std::is_same_v<T, bool>) {
    if (view.kind() != Kind::boolean) return false;
    out = view.boolean();
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (view.kind() != Kind::string) return false;
    out.assign(view.string());
    return true;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return view.wholeInt64(out);
  } else if constexpr (std::is_same_v<T, int>) {
    std::int64_t value = 0;
    if (!view.wholeInt64(value) || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int>(value);
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (!view.isNumber()) return false;
    out = view.number();
    return true;
  } else if constexpr (RawEnum<T>) {
    if (view.kind() == Kind::string) {
      if (auto value = enumFromRawValue<T>(view.string())) {
        out = *value;
        return true;
      }
    }
    if constexpr (FallbackEnum<T>) {
      out = RawEnumTable<T>::fallback;
      return true;
    } else {
      return false;
    }
  } else if constexpr (OptionalMember<T>) {
    if (view.isNull() && !NullReadingMember<T>) {
      out.reset();
      return true;
    }
    if constexpr (std::is_same_v<typename T::value_type, std::string> && requires { out.emplace(view.string()); }) {
      // Made from the text in one step rather than made empty and then filled.
      if (view.kind() != Kind::string) return false;
      out.emplace(view.string());
      return true;
    } else if constexpr (requires { out.emplace(); }) {
      return readView(view, out.emplace());
    } else {
      typename T::value_type value{};
      if (!readView(view, value)) return false;
      out = std::move(value);
      return true;
    }
  } else if constexpr (ListOfValues<T>) {
    return view.kind() == Kind::array && readElementsView(view, out, [](const JsonView&) { return true; });
  } else if constexpr (StringKeyedMap<T> || IsIntegerMap<T>::value) {
    if (view.kind() != Kind::object) return false;
    return readMapView(view, out);
  } else if constexpr (IsSharedRecord<T>::value) {
    // The record and its share count.
    if (view.kind() != Kind::object || !view.hasRoom(sizeof(typename T::element_type) + 2 * sizeof(void*)))
      return false;
    auto record = std::make_shared<typename T::element_type>();
    if (!readRecordView(view, *record)) return false;
    out = std::move(record);
    return true;
  } else if constexpr (FieldListRecord<T>) {
    return readRecordView(view, out);
  } else if constexpr (requires(T& value) {
                         { T::fromJsonView(view, value) } -> std::same_as<bool>;
                       }) {
    // A type with a coding of its own that also reads views: no tree of its value is made.
    return T::fromJsonView(view, out);
  } else {
    // Dates, JSON values and records with a coding of their own read their value's tree.
    auto tree = view.toJson(/*bounded=*/true);
    if (view.overBudget()) return false;
    auto decoded = JsonCoding<T>::decode(std::move(tree), std::string());
    if (!decoded) return false;
    out = std::move(decoded).value();
    return true;
  }
}

}  // namespace json_detail

namespace json_detail {

/// A short text's road through the tree, counted as the view's reading is: what it read is refused as
/// too large where the tree and what was made of it passed the text's budget (a text it refused keeps
/// its reason).
template <class T>
DecodeResult<T> decodeThroughTree(std::string_view text, const JsonParseOptions& options) {
  std::optional<DecodeResult<T>> result;
  const auto verdict = AnswerMeter::measure(recordBudget(text.size()), [&](AnswerMeter&) {
    auto parsed = parseJson(text, options);
    if (parsed) {
      result.emplace(decodeJson<T>(std::move(parsed).value()));
    } else {
      result.emplace(DecodeResult<T>::failure(parsed.error()));
    }
  });
  if (verdict.overBudget && result->ok()) return tooLargeText(text.size());
  return *std::move(result);
}

}  // namespace json_detail

template <class T>
DecodeResult<T> decodeJsonText(std::string_view text, JsonParseOptions options) {
  if constexpr (std::is_default_constructible_v<T> && std::is_move_assignable_v<T>) {
    std::optional<T> decoded;
    std::optional<DecodeError> refused;  // where the reading refused its record
    const auto reading = withJsonView(text, options, [&](const JsonView& root) {
      T value{};
      if (json_detail::readView(root, value)) {
        decoded.emplace(std::move(value));
      } else if (auto* document = root.document()) {
        refused = json_detail::refusalError(*document);
      }
    });
    // The verdict is the reading's meter's, on what was made whichever road made it. A text whose
    // records would cost more than it may is never made a tree either.
    if (reading.tooLarge) return json_detail::tooLargeText(text.size());
    if (decoded) return *std::move(decoded);
    if (text.size() > kTreeDecodedTextBytes) {
      return json_detail::undecodedLongText(text, options, reading.json, refused);
    }
  }
  return json_detail::decodeThroughTree<T>(text, options);
}

}  // namespace platform
