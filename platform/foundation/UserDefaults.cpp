// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/UserDefaults.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <variant>

#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/JsonString.h"
#include "platform/foundation/JsonValueCoding.h"
#include "platform/foundation/JsonView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafeDir.h"
#include "platform/foundation/SerialQueue.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::string_view_literals;

constexpr std::string_view logCategory = "UserDefaults";
constexpr int fileVersion = 1;
constexpr int maximumDepth = 128;

// ---- The file format: every value is {"type": <kind>, "value": <JSON>}. A list of texts, flags,
// integers, lists and dictionaries alone is of the kind "plain": its value is the JSON of those, as
// they are (a text a string, a dictionary an object), so that each element costs what it holds. ----

std::string hex(const PropertyList::Data& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
  }
  return out;
}

std::optional<PropertyList::Data> unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  PropertyList::Data bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char* first = text.data() + 2 * i;
    auto [end, ec] = std::from_chars(first, first + 2, bytes[i], 16);
    if (ec != std::errc{} || end != first + 2) return std::nullopt;
  }
  return bytes;
}

// JSON has no NaN or infinity; they are written as text.
json encodeReal(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

std::optional<double> decodeReal(const JsonView& value) {
  if (value.isNumber()) return value.number();
  if (value.kind() != JsonView::Kind::string) return std::nullopt;
  const std::string_view text = value.string();
  if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (text == "inf") return std::numeric_limits<double>::infinity();
  if (text == "-inf") return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}

/// Writes JSON laid out as a tree's dump with an indent of two, except that each element of a list
/// takes one line of its own, written without spaces: a long list's file is half the size, and a
/// value stays easy to find. A token at a time: each bracket, comma and colon by its call, each
/// scalar as its whole text appended to `scalar()`.
class Layout {
 public:
  explicit Layout(std::string& out) : out_(out) {}

  void open(char bracket) {
    settle();
    if (inElement()) {
      ++elementDepth_;
      out_ += bracket;
      return;
    }
    opened_ = bracket;
    inList_ = bracket == '[';
  }
  void close(char bracket) {
    if (elementDepth_ > 0) {
      --elementDepth_;
      out_ += bracket;
      return;
    }
    // Around a list there are only objects (a list's elements are on their lines).
    inList_ = false;
    // An empty object or array stays on its line.
    if (const char open = std::exchange(opened_, 0); open != 0) {
      out_ += open;
      out_ += bracket;
      return;
    }
    --level_;
    newline();
    out_ += bracket;
  }
  void comma() {
    out_ += ',';
    if (elementDepth_ == 0) newline();
  }
  /// A member's name and its colon.
  void key(std::string_view name) {
    appendJsonString(name, scalar());
    out_ += elementDepth_ > 0 ? ":"sv : ": "sv;
  }
  /// Where the next scalar's text goes.
  std::string& scalar() {
    settle();
    return out_;
  }
  /// A scalar tagged with its type, {"type": "<type>", "value": <scalar>}, as the calls above would
  /// write it; in a few pieces, as a long list holds mostly these. `write` appends the scalar's text.
  template <class Write>
  void tagged(std::string_view type, const Write& write) {
    settle();
    if (inElement()) {
      out_ += R"({"type":")"sv;
      out_ += type;
      out_ += R"(","value":)"sv;
      write(out_);
      out_ += '}';
      return;
    }
    out_ += "{\n"sv;
    indent(level_ + 1);
    out_ += R"("type": ")"sv;
    out_ += type;
    out_ += "\",\n"sv;
    indent(level_ + 1);
    out_ += R"("value": )"sv;
    write(out_);
    out_ += '\n';
    indent(level_);
    out_ += '}';
  }

 private:
  /// What comes now is written on its line without spaces: an element of a list, or within one.
  [[nodiscard]] bool inElement() const { return elementDepth_ > 0 || inList_; }
  /// A bracket that holds something: its line ends.
  void settle() {
    if (opened_ == 0) return;
    out_ += std::exchange(opened_, 0);
    ++level_;
    newline();
  }
  void newline() {
    out_ += '\n';
    indent(level_);
  }
  void indent(std::size_t level) { out_.append(2 * level, ' '); }

  std::string& out_;
  std::size_t level_ = 0;
  /// A bracket not yet written: whether its object or array is empty is not known yet.
  char opened_ = 0;
  /// The innermost bracket laid out on lines is a list's.
  bool inList_ = false;
  /// How deep within a list's element the writing is, counted in brackets.
  std::size_t elementDepth_ = 0;
};

// The file is read where it lies (JsonView), without a tree of it. An object that gives a key twice
// counts it once, with its last value, as a tree of the text would.

/// Whether `text` is `literal`: compared in place, a short literal in a load or two. (A file's keys and
/// type names are read millions of times.)
template <std::size_t N>
bool is(std::string_view text, const char (&literal)[N]) {
  return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

/// Walks `object`, which holds the members `first` and `second` and nothing else, handing each member
/// to `reached(key, view)` as the walk reaches it: a member read there has its text walked once. False
/// when another key is there or one of the two is missing.
template <std::size_t N1, std::size_t N2, class Reached>
bool walkPair(const JsonView& object, const char (&first)[N1], const char (&second)[N2], const Reached& reached) {
  bool sawFirst = false;
  bool sawSecond = false;
  JsonMemberCursor members(object);
  std::string_view key;
  JsonView item;
  while (members.next(key, item)) {
    if (is(key, first)) {
      sawFirst = true;
    } else if (is(key, second)) {
      sawSecond = true;
    } else {
      return false;
    }
    reached(key, item);
  }
  return sawFirst && sawSecond;
}

/// Reads `tagged` when it is {"type": <text>, "value": <any>} and holds nothing else, with
/// `read(type, value)` (which answers an optional); none otherwise. A value whose type came before
/// it, as the store writes them, is read where the walk reaches it.
template <class Read>
auto readTagged(const JsonView& tagged, const Read& read) -> decltype(read(std::string_view(), JsonView())) {
  using Result = decltype(read(std::string_view(), JsonView()));
  std::optional<JsonView> type;
  std::optional<JsonView> value;
  Result result{};
  bool current = false;  // `result` is what the last type and value read as
  const bool pair = walkPair(tagged, "type", "value", [&](std::string_view key, const JsonView& item) {
    if (is(key, "type")) {
      type = item;
      current = false;
      return;
    }
    value = item;
    current = type && type->kind() == JsonView::Kind::string;
    if (current) result = read(type->string(), item);
  });
  if (!pair || type->kind() != JsonView::Kind::string) return Result{};
  if (!current) result = read(type->string(), *value);
  return result;
}

/// Hands each member of `object` to `read`, which stores it (over what an earlier member of its key
/// stored) and answers whether it read. True when the last member of every key read.
template <class Read>
bool readMembers(const JsonView& object, const Read& read) {
  if (object.kind() != JsonView::Kind::object) return false;
  std::set<std::string, std::less<>> failed;
  JsonMemberCursor members(object);
  std::string_view key;
  JsonView item;
  while (members.next(key, item)) {
    if (!read(key, item)) {
      failed.emplace(key);
    } else if (auto found = failed.find(key); found != failed.end()) {
      failed.erase(found);
    }
  }
  return failed.empty();
}

std::optional<PropertyList> decode(const JsonView& tagged, int depth);

std::optional<PropertyList::Dictionary> decodeMembers(const JsonView& members, int depth) {
  if (depth > maximumDepth) return std::nullopt;
  PropertyList::Dictionary out;
  const bool read = readMembers(members, [&](std::string_view key, const JsonView& item) {
    auto value = decode(item, depth + 1);
    if (value) out.insert_or_assign(std::string(key), std::move(*value));
    return value.has_value();
  });
  if (!read) return std::nullopt;
  return out;
}

std::optional<std::int64_t> integerOf(const JsonView& value) {
  if (value.kind() == JsonView::Kind::integer) return value.integer();
  // Whole numbers from 0 up read as unsigned.
  if (value.kind() == JsonView::Kind::unsignedInteger &&
      value.unsignedInteger() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(value.unsignedInteger());
  }
  return std::nullopt;
}

/// A value in its plain form: a text, a flag, a whole number, or a list or dictionary of such.
std::optional<PropertyList> decodePlain(const JsonView& value, int depth) {
  using Kind = JsonView::Kind;
  if (depth > maximumDepth) return std::nullopt;
  switch (value.kind()) {
    case Kind::string:
      return PropertyList(std::string(value.string()));
    case Kind::boolean:
      return PropertyList(value.boolean());
    case Kind::integer:
    case Kind::unsignedInteger:
      if (auto integer = integerOf(value)) return PropertyList(*integer);
      return std::nullopt;
    case Kind::array: {
      PropertyList::Array items;
      JsonElementCursor elements(value);
      for (JsonView item; elements.next(item);) {
        auto decoded = decodePlain(item, depth + 1);
        if (!decoded) return std::nullopt;
        items.push_back(std::move(*decoded));
      }
      return PropertyList(std::move(items));
    }
    case Kind::object: {
      PropertyList::Dictionary members;
      const bool read = readMembers(value, [&](std::string_view key, const JsonView& item) {
        auto decoded = decodePlain(item, depth + 1);
        if (decoded) members.insert_or_assign(std::string(key), std::move(*decoded));
        return decoded.has_value();
      });
      if (!read) return std::nullopt;
      return PropertyList(std::move(members));
    }
    default:
      return std::nullopt;
  }
}

std::optional<PropertyList> decodeParts(std::string_view type, const JsonView& value, int depth) {
  using Kind = JsonView::Kind;
  if (is(type, "bool") && value.kind() == Kind::boolean) return PropertyList(value.boolean());
  if (is(type, "integer")) {
    if (auto integer = integerOf(value)) return PropertyList(*integer);
    return std::nullopt;
  }
  if (is(type, "plain")) return decodePlain(value, depth);
  if (is(type, "real")) {
    if (auto real = decodeReal(value)) return PropertyList(*real);
  }
  if (is(type, "string") && value.kind() == Kind::string) return PropertyList(std::string(value.string()));
  if (is(type, "data") && value.kind() == Kind::string) {
    if (auto bytes = unhex(value.string())) return PropertyList(std::move(*bytes));
  }
  if (is(type, "date")) {
    if (auto seconds = decodeReal(value)) return PropertyList(Date::fromReferenceSeconds(*seconds));
  }
  if (is(type, "array") && value.kind() == Kind::array && depth <= maximumDepth) {
    PropertyList::Array items;
    JsonElementCursor elements(value);
    for (JsonView item; elements.next(item);) {
      auto decoded = decode(item, depth + 1);
      if (!decoded) return std::nullopt;
      items.push_back(std::move(*decoded));
    }
    return PropertyList(std::move(items));
  }
  if (is(type, "dictionary")) {
    if (auto members = decodeMembers(value, depth)) return PropertyList(std::move(*members));
  }
  return std::nullopt;
}

std::optional<PropertyList> decode(const JsonView& tagged, int depth) {
  return readTagged(tagged,
                    [depth](std::string_view type, const JsonView& value) { return decodeParts(type, value, depth); });
}

// ---- Lists held in memory, each element packed: its kind's letter, then for a flag nothing more
// ('t', 'f'); an integer, a real or a date its eight bytes; a text or bytes their length and bytes; a
// list its count and elements; a dictionary its count and each key (length, bytes) with its value.
// Lengths and counts in groups of seven bits, the lowest first. ----

/// The top-level depth of the elements of a list.
constexpr int kElementDepth = 2;

void packCount(std::uint64_t count, std::string& out) {
  for (; count >= 0x80; count >>= 7) out += static_cast<char>((count & 0x7f) | 0x80);
  out += static_cast<char>(count);
}

template <class T>
void packFixed(T value, std::string& out) {
  std::array<char, sizeof(T)> bytes{};
  std::memcpy(bytes.data(), &value, sizeof(T));
  out.append(bytes.data(), bytes.size());
}

void packBytes(std::string_view bytes, std::string& out) {
  packCount(bytes.size(), out);
  out += bytes;
}

void pack(const PropertyList& value, std::string& out) {
  switch (value.kind()) {
    case PropertyList::Kind::boolean:
      out += *value.getIf<bool>() ? 't' : 'f';
      return;
    case PropertyList::Kind::integer:
      out += 'i';
      return packFixed(*value.getIf<std::int64_t>(), out);
    case PropertyList::Kind::real:
      out += 'r';
      return packFixed(*value.getIf<double>(), out);
    case PropertyList::Kind::string:
      out += 's';
      return packBytes(*value.getIf<std::string>(), out);
    case PropertyList::Kind::data: {
      const auto& data = *value.getIf<PropertyList::Data>();
      out += 'd';
      return packBytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), out);
    }
    case PropertyList::Kind::date:
      out += 'w';
      return packFixed(value.getIf<Clock::Wall>()->time_since_epoch().count(), out);
    case PropertyList::Kind::array: {
      const auto& items = *value.getIf<PropertyList::Array>();
      out += 'a';
      packCount(items.size(), out);
      for (const auto& item : items) pack(item, out);
      return;
    }
    case PropertyList::Kind::dictionary: {
      const auto& members = *value.getIf<PropertyList::Dictionary>();
      out += 'o';
      packCount(members.size(), out);
      for (const auto& [key, item] : members) {
        packBytes(key, out);
        pack(item, out);
      }
      return;
    }
  }
}

bool packTagged(const JsonView& tagged, int depth, std::string& out);

/// Packs a list's or a dictionary's members with `packEach(item)`, after its letter and count; false when
/// `packEach` refuses one, or past 127 members (whose count takes more than the one byte kept for it).
template <class Cursor, class PackEach>
bool packMembers(char letter, Cursor cursor, const PackEach& packEach, std::string& out) {
  out += letter;
  const std::size_t countAt = out.size();
  out += '\0';
  std::size_t count = 0;
  while (cursor()) {
    if (++count >= 0x80 || !packEach()) return false;
  }
  out[countAt] = static_cast<char>(count);
  return true;
}

/// A list's elements packed one after another by `packItem`.
template <class PackItem>
bool packList(const JsonView& value, std::string& out, const PackItem& packItem) {
  JsonElementCursor elements(value);
  JsonView item;
  return packMembers(
      'a', [&] { return elements.next(item); }, [&] { return packItem(item); }, out);
}

/// A dictionary's members packed by `packItem` after their keys; false where a key is not after the
/// one before it.
template <class PackItem>
bool packDictionary(const JsonView& value, std::string& out, const PackItem& packItem) {
  JsonMemberCursor members(value);
  std::string_view key;
  JsonView item;
  // A key stays where it lies for the whole reading.
  std::string_view previous;
  bool first = true;
  return packMembers(
      'o', [&] { return members.next(key, item); },
      [&] {
        if (!first && !(previous < key)) return false;
        first = false;
        previous = key;
        packBytes(key, out);
        return packItem(item);
      },
      out);
}

/// `pack(decodeParts(type, value, depth))` without making the value where it is text, a flag, a list or
/// a dictionary: false when it does not read, and also when a dictionary gives its keys out of order or
/// one twice (its value sorts them and keeps the last), or when a list or dictionary holds more than
/// 127 members. Those are packed through their value instead.
bool packParts(std::string_view type, const JsonView& value, int depth, std::string& out) {
  using Kind = JsonView::Kind;
  if (is(type, "string") && value.kind() == Kind::string) {
    out += 's';
    packBytes(value.string(), out);
    return true;
  }
  if (is(type, "bool") && value.kind() == Kind::boolean) {
    out += value.boolean() ? 't' : 'f';
    return true;
  }
  const auto packItem = [&](const JsonView& item) { return packTagged(item, depth + 1, out); };
  if (is(type, "dictionary")) {
    if (value.kind() != Kind::object || depth > maximumDepth) return false;
    return packDictionary(value, out, packItem);
  }
  if (is(type, "array")) {
    if (value.kind() != Kind::array || depth > maximumDepth) return false;
    return packList(value, out, packItem);
  }
  auto decoded = decodeParts(type, value, depth);
  if (!decoded) return false;
  pack(*decoded, out);
  return true;
}

/// `pack(decode(tagged, depth))` as `packParts` makes it, after what `out` holds; false as it is.
bool packTagged(const JsonView& tagged, int depth, std::string& out) {
  const std::size_t mark = out.size();
  return readTagged(tagged, [&](std::string_view type, const JsonView& value) {
    out.resize(mark);
    return packParts(type, value, depth, out);
  });
}

/// `pack(decodePlain(value, depth))` made from the text where it can be: false as `packParts` is.
bool packPlain(const JsonView& value, int depth, std::string& out) {
  using Kind = JsonView::Kind;
  switch (value.kind()) {
    case Kind::string:
      out += 's';
      packBytes(value.string(), out);
      return true;
    case Kind::boolean:
      out += value.boolean() ? 't' : 'f';
      return true;
    case Kind::integer:
    case Kind::unsignedInteger: {
      const auto integer = integerOf(value);
      if (!integer) return false;
      out += 'i';
      packFixed(*integer, out);
      return true;
    }
    case Kind::array:
      return depth <= maximumDepth &&
             packList(value, out, [&](const JsonView& item) { return packPlain(item, depth + 1, out); });
    case Kind::object:
      return depth <= maximumDepth &&
             packDictionary(value, out, [&](const JsonView& item) { return packPlain(item, depth + 1, out); });
    default:
      return false;
  }
}

/// Reads packed bytes from the front; what the store packed itself always reads.
struct Unpacker {
  std::string_view in;

  char kind() {
    const char letter = in.empty() ? '\0' : in.front();
    in.remove_prefix(in.empty() ? 0 : 1);
    return letter;
  }
  std::uint64_t count() {
    std::uint64_t value = 0;
    for (int shift = 0; !in.empty() && shift < 64; shift += 7) {
      const auto byte = static_cast<unsigned char>(in.front());
      in.remove_prefix(1);
      value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) break;
    }
    return value;
  }
  template <class T>
  T fixed() {
    T value{};
    if (in.size() < sizeof(T)) return value;
    std::memcpy(&value, in.data(), sizeof(T));
    in.remove_prefix(sizeof(T));
    return value;
  }
  std::string_view bytes() {
    const auto size = std::min<std::uint64_t>(count(), in.size());
    const auto taken = in.substr(0, size);
    in.remove_prefix(size);
    return taken;
  }
  Clock::Wall date() { return Clock::Wall(Clock::Wall::duration(fixed<Clock::Wall::rep>())); }
};

PropertyList unpack(Unpacker& from) {
  switch (from.kind()) {
    case 't':
      return PropertyList(true);
    case 'f':
      return PropertyList(false);
    case 'i':
      return PropertyList(from.fixed<std::int64_t>());
    case 'r':
      return PropertyList(from.fixed<double>());
    case 's':
      return PropertyList(std::string(from.bytes()));
    case 'd': {
      const auto bytes = from.bytes();
      return PropertyList(PropertyList::Data(bytes.begin(), bytes.end()));
    }
    case 'w':
      return PropertyList(from.date());
    case 'a': {
      // Each element takes a byte at least.
      PropertyList::Array items(std::min<std::uint64_t>(from.count(), from.in.size()));
      for (auto& item : items) item = unpack(from);
      return PropertyList(std::move(items));
    }
    default: {
      PropertyList::Dictionary members;
      for (auto left = from.count(); left > 0; --left) {
        std::string key(from.bytes());
        members.insert_or_assign(std::move(key), unpack(from));
      }
      return PropertyList(std::move(members));
    }
  }
}

/// Moves past one value.
void skip(Unpacker& from) {
  switch (from.kind()) {
    case 't':
    case 'f':
      return;
    case 'i':
    case 'r':
    case 'w':
      from.fixed<std::int64_t>();
      return;
    case 's':
    case 'd':
      from.bytes();
      return;
    case 'a':
      for (auto left = from.count(); left > 0 && !from.in.empty(); --left) skip(from);
      return;
    default:
      for (auto left = from.count(); left > 0 && !from.in.empty(); --left) {
        from.bytes();
        skip(from);
      }
  }
}

PropertyList unpacked(std::string_view packed) {
  Unpacker from{packed};
  return unpack(from);
}

/// Writes the value that packed bytes hold tagged with its type ({"type": …, "value": …}), its keys in
/// the order a tree keeps them, without making the value.
void encodePacked(Unpacker& from, Layout& out) {
  const auto tagged = [&](std::string_view type, const auto& inner) {
    out.open('{');
    out.key("type");
    appendJsonString(type, out.scalar());
    out.comma();
    out.key("value");
    inner();
    out.close('}');
  };
  const auto scalar = [&](std::string_view type, const json& inner) {
    out.tagged(type, [&](std::string& text) { text += dumpJson(inner); });
  };
  switch (from.kind()) {
    case 't':
      return out.tagged("bool", [](std::string& text) { text += "true"; });
    case 'f':
      return out.tagged("bool", [](std::string& text) { text += "false"; });
    case 'i':
      return out.tagged("integer", [&](std::string& text) { text += std::to_string(from.fixed<std::int64_t>()); });
    case 'r':
      return scalar("real", encodeReal(from.fixed<double>()));
    case 's':
      return out.tagged("string", [&](std::string& text) { appendJsonString(from.bytes(), text); });
    case 'd': {
      const auto bytes = from.bytes();
      return scalar("data", hex(PropertyList::Data(bytes.begin(), bytes.end())));
    }
    case 'w':
      return scalar("date", encodeReal(Date::referenceSeconds(from.date())));
    case 'a':
      return tagged("array", [&] {
        out.open('[');
        for (auto left = from.count(), at = decltype(left){0}; at < left; ++at) {
          if (at > 0) out.comma();
          encodePacked(from, out);
        }
        out.close(']');
      });
    default:
      return tagged("dictionary", [&] {
        out.open('{');
        for (auto left = from.count(), at = decltype(left){0}; at < left; ++at) {
          if (at > 0) out.comma();
          out.key(from.bytes());
          encodePacked(from, out);
        }
        out.close('}');
      });
  }
}

/// Whether the value packed at the front of `from` has a plain form (it holds no real, bytes or date),
/// moving past it.
bool isPlain(Unpacker& from) {
  switch (from.kind()) {
    case 't':
    case 'f':
      return true;
    case 'i':
      from.fixed<std::int64_t>();
      return true;
    case 's':
      from.bytes();
      return true;
    case 'a':
      for (auto left = from.count(); left > 0; --left) {
        if (from.in.empty() || !isPlain(from)) return false;
      }
      return true;
    case 'o':
      for (auto left = from.count(); left > 0; --left) {
        from.bytes();
        if (from.in.empty() || !isPlain(from)) return false;
      }
      return true;
    default:
      return false;
  }
}

bool allPlain(const PackedElements& elements) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    Unpacker from{elements[i]};
    if (!isPlain(from)) return false;
  }
  return true;
}

/// Writes the plain form of the value that packed bytes hold (which `isPlain` took).
void encodePlain(Unpacker& from, Layout& out) {
  switch (from.kind()) {
    case 't':
      out.scalar() += "true";
      return;
    case 'f':
      out.scalar() += "false";
      return;
    case 'i':
      out.scalar() += std::to_string(from.fixed<std::int64_t>());
      return;
    case 's': {
      const auto text = from.bytes();
      appendJsonString(text, out.scalar());
      return;
    }
    case 'a':
      out.open('[');
      for (auto left = from.count(), at = decltype(left){0}; at < left; ++at) {
        if (at > 0) out.comma();
        encodePlain(from, out);
      }
      out.close(']');
      return;
    default:
      out.open('{');
      for (auto left = from.count(), at = decltype(left){0}; at < left; ++at) {
        if (at > 0) out.comma();
        out.key(from.bytes());
        encodePlain(from, out);
      }
      out.close('}');
  }
}

/// What a store keeps of a value of its file: a list with its elements packed, any other value as
/// it is.
using Stored = std::variant<PropertyList, std::shared_ptr<PackedElements>>;

std::optional<Stored> decodeStored(std::string_view type, const JsonView& value) {
  const bool plain = is(type, "plain");
  if ((!plain && !is(type, "array")) || value.kind() != JsonView::Kind::array) {
    if (auto decoded = decodeParts(type, value, 1)) return std::move(*decoded);
    return std::nullopt;
  }
  // Each element packed as it is read: the list is never held as values.
  auto elements = std::make_shared<PackedElements>();
  bool read = true;
  JsonElementCursor cursor(value);
  for (JsonView element; read && cursor.next(element);) {
    elements->emplace_back([&](std::string& out) {
      // Packed from its text where it can be, else through its value.
      const std::size_t mark = out.size();
      if (plain ? packPlain(element, kElementDepth, out) : packTagged(element, kElementDepth, out)) return;
      out.resize(mark);
      auto decoded = plain ? decodePlain(element, kElementDepth) : decode(element, kElementDepth);
      read = decoded.has_value();
      if (read) pack(*decoded, out);
    });
  }
  if (!read) return std::nullopt;
  elements->shrink_to_fit();
  return elements;
}

/// The values of a store's file: each list with its elements packed, every other value decoded.
/// False when something does not read as a value.
bool decodeValues(const JsonView& members, PropertyList::Dictionary& values,
                  std::map<std::string, std::shared_ptr<PackedElements>, std::less<>>& lists) {
  return readMembers(members, [&](std::string_view key, const JsonView& item) {
    auto stored = readTagged(item, decodeStored);
    if (!stored) return false;
    if (auto* list = std::get_if<1>(&*stored)) {
      values.erase(std::string(key));
      lists.insert_or_assign(std::string(key), std::move(*list));
    } else {
      if (auto held = lists.find(key); held != lists.end()) lists.erase(held);
      values.insert_or_assign(std::string(key), std::get<0>(std::move(*stored)));
    }
    return true;
  });
}

PropertyList::Array unpackedElements(const PackedElements& elements) {
  PropertyList::Array items;
  items.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) items.push_back(unpacked(elements[i]));
  return items;
}

// ---- Reading text values the way the typed getters do. ----

std::string_view trimmedNumber(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(" \t\n"), text.size()));
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

std::int64_t leadingInteger(std::string_view text) {
  text = trimmedNumber(text);
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

double leadingDouble(std::string_view text) {
  text = trimmedNumber(text);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::int64_t truncated(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::string shortest(double value) {
  std::array<char, 32> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return ec == std::errc{} ? std::string(buffer.data(), end) : std::string();
}

// ---- Files. ----

// The temporary a save of `file` writes first is ".<file name>." followed by six letters or
// digits.
std::string temporaryPrefix(const fs::path& file) { return "." + file.filename().string() + "."; }

bool isTemporarySuffix(std::string_view suffix) {
  return suffix.size() == 6 && std::all_of(suffix.begin(), suffix.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

bool isTemporaryOf(const fs::path& file, const std::string& name) {
  const std::string prefix = temporaryPrefix(file);
  return name.starts_with(prefix) && isTemporarySuffix(std::string_view(name).substr(prefix.size()));
}

/// Whether `name` is the temporary of a save of some store (".<name>.json.XXXXXX").
bool isTemporaryOfAStore(std::string_view name) {
  constexpr std::string_view kMiddle = ".json.";
  return name.size() > 1 + kMiddle.size() + 6 && name.front() == '.' &&
         name.substr(name.size() - 6 - kMiddle.size(), kMiddle.size()) == kMiddle &&
         isTemporarySuffix(name.substr(name.size() - 6));
}

// The guard of a store's files: `base` is the folder taken as given (the data home); the stores'
// folder and the files are reached from it without following a link.
SafeDir guardOf(const fs::path& base) {
  std::error_code ec;
  // A base held open is not looked for at its path.
  if (!SafeDir::holdsBase(base) && !fs::exists(base, ec)) {
    fs::create_directories(base, ec);
    fs::permissions(base, fs::perms::owner_all, ec);
  }
  return SafeDir(base);
}

// Removes the temporaries that saves cut short (the process ended between creating one and
// renaming it) left in `folder`, those whose names `isTemporary` takes; other files are left alone.
void removeStaleTemporaries(const SafeDir& guard, const fs::path& folder,
                            const std::function<bool(const std::string&)>& isTemporary) {
  auto names = guard.names(folder);
  if (!names) return;
  int removed = 0;
  for (const auto& name : names.value()) {
    if (!isTemporary(name)) continue;
    const auto path = folder / name;
    auto status = guard.status(path);
    if (status && S_ISREG(status.value().st_mode) && !guard.remove(path)) ++removed;
  }
  if (removed > 0) {
    Log::info(logCategory, "removed " + std::to_string(removed) + " unfinished save(s) in " + folder.string());
  }
}

// Writes what `produce` hands its sink to a temporary file beside `file` (mode 0600), flushes it to
// disk and renames it over `file`. Returns an error text on failure.
std::optional<std::string> writeAtomically(const SafeDir& guard, const fs::path& file,
                                           const std::function<void(const SafeDir::Sink&)>& produce) {
  if (auto folder = guard.openFolder(file.parent_path(), /*create=*/true); !folder) return folder.error().message;
  if (auto error = guard.writeAtomically(file, produce)) return error->message;
  return std::nullopt;
}

// "<file>.corrupt-<UTC timestamp>", with a counter when that name is taken.
fs::path asideName(const fs::path& file) {
  static const DateFormatter stamp("yyyyMMdd'T'HHmmss'Z'", Locale::posix(), TimeZone::gmt());
  const std::string base = file.string() + ".corrupt-" + stamp.stringFromDate(Clock::system()->wallNow());
  fs::path candidate = base;
  std::error_code ec;
  for (int n = 1; fs::exists(candidate, ec) || ec; ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

// The version as earlier builds read it: the number 1 however it is written (1, 1.0, 1e0).
bool isFileVersion(const JsonView& version) {
  switch (version.kind()) {
    case JsonView::Kind::unsignedInteger:
      return version.unsignedInteger() == static_cast<std::uint64_t>(fileVersion);
    case JsonView::Kind::integer:
      return version.integer() == fileVersion;
    case JsonView::Kind::floating:
      return version.floating() == static_cast<double>(fileVersion);
    default:
      return false;
  }
}

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  }
  return true;
}

std::optional<fs::path> homeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return fs::path(home);
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

struct Registry {
  std::mutex mutex;
  std::optional<fs::path> root;
  std::map<std::string, std::shared_ptr<UserDefaults>, std::less<>> stores;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

/// The saves of all stores that their writers have not ended yet.
struct SavesUnderWay {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t count = 0;

  void begin() {
    std::lock_guard lock(mutex);
    ++count;
  }
  void end() {
    std::lock_guard lock(mutex);
    if (--count == 0) ended.notify_all();
  }
};

SavesUnderWay& savesUnderWay() {
  static auto* saves = new SavesUnderWay();  // never destroyed: a writer may end after the statics
  return *saves;
}

/// The stores of files that live now: what the end of the process saves.
struct LiveStores {
  std::mutex mutex;
  std::set<UserDefaults*> stores;
};

LiveStores& liveStores() {
  static auto* live = new LiveStores();  // never destroyed: stores may end after the statics
  return *live;
}

/// What the stores could not keep, in the order it happened (see `problemsFrom`).
struct Problems {
  std::mutex mutex;
  std::vector<UserDefaultsError> told;

  void add(const UserDefaultsError& problem) {
    std::lock_guard lock(mutex);
    told.push_back(problem);
  }
};

Problems& problems() {
  static auto* list = new Problems();  // never destroyed, as the stores that add to it
  return *list;
}

fs::path defaultRoot() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return fs::path(data) / "brenvold" / "defaults";
  }
  return homeDirectory().value_or(fs::temp_directory_path()) / ".local" / "share" / "brenvold" / "defaults";
}

}  // namespace

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(fs::path file, const std::optional<fs::path>& base, DispatchQueue* writer)
    : file_(std::move(file)),
      base_(base.value_or(file_->parent_path())),
      pendingSave_(std::make_shared<PendingSave>()),
      writer_(writer) {
  pendingSave_->store = this;
  load();
  auto& live = liveStores();
  std::lock_guard lock(live.mutex);
  live.stores.insert(this);
}

UserDefaults::~UserDefaults() {
  if (file_) {
    auto& live = liveStores();
    std::lock_guard lock(live.mutex);  // waits for the end's save of this store
    live.stores.erase(this);
  }
  if (pendingSave_) {
    std::lock_guard lock(pendingSave_->mutex);  // waits for a save that runs now
    pendingSave_->store = nullptr;
  }
  std::lock_guard lock(mutex_);
  // The save queued for the pass finds the store gone; no write may outlive the store.
  if (dirty_) saveLocked(/*wait=*/true);
  waitForWritesLocked();
}

void UserDefaults::load() {
  const SafeDir guard = guardOf(base_);
  removeStaleTemporaries(guard, file_->parent_path(),
                         [&](const std::string& name) { return isTemporaryOf(*file_, name); });
  // A link, a FIFO or a file of another name in its place is refused, not read or waited on. The
  // file is only ever replaced whole (write): it is read where it is mapped.
  auto text = guard.map(*file_);
  if (!text && text.error().code == std::errc::no_such_file_or_directory) return;
  if (!text) {
    writable_ = false;
    error_ = UserDefaultsError{UserDefaultsError::Kind::readFailed, text.error().message, {}, *file_};
    Log::error(logCategory, error_->message + "; changes are kept in memory only");
    problems().add(*error_);
    return;
  }

  Dictionary values;
  Lists lists;
  bool read = false;
  // No bound on the text's nesting: values nested too deep fail where they are read (maximumDepth).
  const JsonParseOptions options{.maxDepth = std::numeric_limits<std::size_t>::max()};
  // A NUL ends the text, as the JSON library's reader takes it.
  const std::string_view content = text.value().bytes().substr(0, text.value().bytes().find('\0'));
  // The program's own file, not an answer: what its reading takes is not judged.
  (void)withJsonView(content, options, [&](const JsonView& document) {
    // The values are read where the walk reaches them (the store writes them before the version).
    std::optional<JsonView> version;
    const bool pair = walkPair(document, "values", "version", [&](std::string_view key, const JsonView& item) {
      if (is(key, "version")) {
        version = item;
        return;
      }
      values.clear();
      lists.clear();
      read = decodeValues(item, values, lists);
    });
    read = read && pair && isFileVersion(*version);
  });
  if (read) {
    values_ = std::move(values);
    lists_ = std::move(lists);
    return;
  }

  const fs::path aside = asideName(*file_);
  if (auto failure = guard.rename(*file_, aside)) {
    writable_ = false;
    error_ =
        UserDefaultsError{UserDefaultsError::Kind::readFailed,
                          "corrupt defaults file " + file_->string() + " cannot be moved aside: " + failure->message,
                          {},
                          *file_};
    Log::error(logCategory, error_->message + "; changes are kept in memory only");
    problems().add(*error_);
    return;
  }
  error_ = UserDefaultsError{UserDefaultsError::Kind::corruptFile,
                             "corrupt defaults file " + file_->string() + " moved to " + aside.string(), aside, *file_};
  Log::error(logCategory, error_->message);
  problems().add(*error_);
}

void UserDefaults::saveLocked(bool wait) {
  if (!file_) return;
  dirty_ = true;
  if (!writable_) return;
  Snapshot snapshot{values_, {}};
  for (const auto& [key, list] : lists_) snapshot.lists.emplace_hint(snapshot.lists.end(), key, list);
  dirty_ = false;
  const std::uint64_t save = ++savesQueued_;
  if (!writer_) {
    ownWriter_ = std::make_unique<SerialQueue>("UserDefaults writer");
    writer_ = ownWriter_.get();
  }
  savesUnderWay().begin();
  writer_->async([this, snapshot = std::move(snapshot), save]() mutable {
    write(std::move(snapshot), save);
    savesUnderWay().end();
  });
  if (wait) saved_.wait(mutex_, [&] { return savesFinished_ >= save; });
}

void UserDefaults::waitForAllSaves() {
  auto& saves = savesUnderWay();
  std::unique_lock lock(saves.mutex);
  saves.ended.wait(lock, [&] { return saves.count == 0; });
}

void UserDefaults::waitForWritesLocked() {
  saved_.wait(mutex_, [&] { return savesFinished_ >= savesQueued_; });
}

void UserDefaults::write(Snapshot snapshot, std::uint64_t save) {
  {
    std::lock_guard lock(mutex_);
    // The newer save holds this one's changes too.
    if (save != savesQueued_) return;
  }
  // {"values": …, "version": …}, its keys in the order a tree keeps them, laid out as `Layout` lays it
  // out: written in pieces, without a copy of the whole text.
  const auto produce = [&snapshot](const SafeDir::Sink& sink) {
    constexpr std::size_t kPiece = std::size_t{64} << 10;
    std::string piece;
    Layout layout(piece);
    const auto spill = [&] {
      if (piece.size() < kPiece) return;
      sink(piece);
      piece.clear();
    };
    std::string packed;
    layout.open('{');
    layout.key("values");
    layout.open('{');
    auto plain = snapshot.values.begin();
    auto held = snapshot.lists.begin();
    for (bool first = true; plain != snapshot.values.end() || held != snapshot.lists.end(); first = false) {
      const bool list = plain == snapshot.values.end() || (held != snapshot.lists.end() && held->first < plain->first);
      if (!first) layout.comma();
      layout.key(list ? held->first : plain->first);
      if (list) {
        // As a packed list would be written, its elements packed already.
        const PackedElements& elements = *held->second;
        const bool plainList = allPlain(elements);
        layout.open('{');
        layout.key("type");
        layout.scalar() += plainList ? R"("plain")"sv : R"("array")"sv;
        layout.comma();
        layout.key("value");
        layout.open('[');
        for (std::size_t i = 0; i < elements.size(); ++i) {
          if (i > 0) layout.comma();
          Unpacker from{elements[i]};
          if (plainList) {
            encodePlain(from, layout);
          } else {
            encodePacked(from, layout);
          }
          spill();
        }
        layout.close(']');
        layout.close('}');
        ++held;
      } else {
        packed.clear();
        pack(plain->second, packed);
        Unpacker check{packed};
        Unpacker from{packed};
        if (packed.front() == 'a' && isPlain(check)) {
          layout.open('{');
          layout.key("type");
          layout.scalar() += R"("plain")"sv;
          layout.comma();
          layout.key("value");
          encodePlain(from, layout);
          layout.close('}');
        } else {
          encodePacked(from, layout);
        }
        ++plain;
      }
      spill();
    }
    layout.close('}');
    layout.comma();
    layout.key("version");
    layout.scalar() += std::to_string(fileVersion);
    layout.close('}');
    sink(piece);
  };
  const auto failure = writeAtomically(guardOf(base_), *file_, produce);
  // The lists are the store's alone again before the save counts as ended: a change right after a
  // save that was waited for copies none of them.
  snapshot.lists.clear();
  std::lock_guard lock(mutex_);
  if (failure) {
    // Told once, until a save lands again.
    const bool told = error_ && error_->kind == UserDefaultsError::Kind::writeFailed;
    error_ = UserDefaultsError{UserDefaultsError::Kind::writeFailed, *failure, {}, *file_};
    Log::error(logCategory, *failure);
    if (!told) problems().add(*error_);
    dirty_ = true;  // owed to the next save
    retryLaterLocked();
  } else if (error_ && error_->kind == UserDefaultsError::Kind::writeFailed) {
    error_.reset();
  }
  savesFinished_ = save;
  saved_.notify_all();
}

std::shared_ptr<UserDefaults> UserDefaults::standard() { return suite("standard"); }

std::shared_ptr<UserDefaults> UserDefaults::suite(std::string_view name) {
  if (!isPlainFileName(name)) {
    Log::error(logCategory, "not a defaults suite name: " + std::string(name));
    return nullptr;
  }
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  if (auto found = shared.stores.find(name); found != shared.stores.end()) return found->second;
  const fs::path root = shared.root.value_or(defaultRoot());
  // The folder above the stores' folder is the one taken as given (the data home).
  auto store = std::make_shared<UserDefaults>(root / (std::string(name) + ".json"), root.parent_path());
  shared.stores.emplace(std::string(name), store);
  return store;
}

fs::path UserDefaults::rootDirectory() {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  return shared.root.value_or(defaultRoot());
}

void UserDefaults::setRoot(std::optional<fs::path> root) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  shared.root = std::move(root);
  shared.stores.clear();
}

std::optional<PropertyList> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (auto found = values_.find(std::string(key)); found != values_.end()) return found->second;
  if (auto held = lists_.find(key); held != lists_.end()) return PropertyList(unpackedElements(*held->second));
  if (auto found = registered_.find(std::string(key)); found != registered_.end()) return found->second;
  return std::nullopt;
}

UserDefaults::ListReading UserDefaults::forEachElement(std::string_view key,
                                                       const std::function<void(const PropertyList&)>& each) const {
  return forEachPackedElement(key, [&](const PackedValue& element) { each(unpacked(element.bytes_)); });
}

std::optional<std::string_view> UserDefaults::PackedValue::string() const {
  Unpacker from{bytes_};
  if (from.kind() != 's') return std::nullopt;
  return from.bytes();
}

std::optional<bool> UserDefaults::PackedValue::boolean() const {
  Unpacker from{bytes_};
  const char kind = from.kind();
  if (kind != 't' && kind != 'f') return std::nullopt;
  return kind == 't';
}

bool UserDefaults::PackedValue::forEachMember(
    const std::function<void(std::string_view key, const PackedValue& value)>& each) const {
  Unpacker from{bytes_};
  if (from.kind() != 'o') return false;
  for (auto left = from.count(); left > 0 && !from.in.empty(); --left) {
    const std::string_view key = from.bytes();
    const std::string_view value = from.in;
    skip(from);
    each(key, PackedValue(value.substr(0, value.size() - from.in.size())));
  }
  return true;
}

UserDefaults::ListReading UserDefaults::forEachPackedElement(
    std::string_view key, const std::function<void(const PackedValue&)>& each) const {
  std::lock_guard lock(mutex_);
  if (auto held = lists_.find(key); held != lists_.end()) {
    const PackedElements& elements = *held->second;
    for (std::size_t i = 0; i < elements.size(); ++i) each(PackedValue(elements[i]));
    return ListReading::read;
  }
  return forEachUnheldElementLocked(key, each);
}

UserDefaults::ListReading UserDefaults::forEachUnheldElementLocked(
    std::string_view key, const std::function<void(const PackedValue&)>& each) const {
  for (const Dictionary* domain : {&values_, &registered_}) {
    auto found = domain->find(std::string(key));
    if (found == domain->end()) continue;
    const auto* items = found->second.getIf<PropertyList::Array>();
    if (!items) return ListReading::notAList;
    std::string packed;
    for (const auto& item : *items) {
      packed.clear();
      pack(item, packed);
      each(PackedValue(packed));
    }
    return ListReading::read;
  }
  return ListReading::missing;
}

UserDefaults::ListReading UserDefaults::packedList(std::string_view key, PackedList& list) const {
  std::lock_guard lock(mutex_);
  // Shared: the store copies a list before it changes one that is lent.
  if (auto held = lists_.find(key); held != lists_.end()) {
    list.elements_ = held->second;
    return ListReading::read;
  }
  auto elements = std::make_shared<List>();
  const auto found =
      forEachUnheldElementLocked(key, [&](const PackedValue& element) { elements->push_back(element.bytes_); });
  if (found == ListReading::read) list.elements_ = std::move(elements);
  return found;
}

bool UserDefaults::boolForKey(std::string_view key) const {
  const auto value = objectForKey(key);
  if (!value) return false;
  if (const auto* flag = value->getIf<bool>()) return *flag;
  if (const auto* text = value->getIf<std::string>()) {
    std::string lower;
    for (char c : *text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "yes" || lower == "true" || leadingInteger(*text) != 0;
  }
  if (const auto* integer = value->getIf<std::int64_t>()) return *integer != 0;
  if (const auto* real = value->getIf<double>()) return *real != 0;
  return false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  const auto value = objectForKey(key);
  if (!value) return 0;
  if (const auto* flag = value->getIf<bool>()) return *flag ? 1 : 0;
  if (const auto* integer = value->getIf<std::int64_t>()) return *integer;
  if (const auto* real = value->getIf<double>()) return truncated(*real);
  if (const auto* text = value->getIf<std::string>()) return leadingInteger(*text);
  return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
  const auto value = objectForKey(key);
  if (!value) return 0;
  if (const auto* flag = value->getIf<bool>()) return *flag ? 1 : 0;
  if (const auto* integer = value->getIf<std::int64_t>()) return static_cast<double>(*integer);
  if (const auto* real = value->getIf<double>()) return *real;
  if (const auto* text = value->getIf<std::string>()) return leadingDouble(*text);
  return 0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  const auto value = objectForKey(key);
  if (!value) return std::nullopt;
  if (const auto* text = value->getIf<std::string>()) return *text;
  if (const auto* flag = value->getIf<bool>()) return *flag ? "1" : "0";
  if (const auto* integer = value->getIf<std::int64_t>()) return std::to_string(*integer);
  if (const auto* real = value->getIf<double>()) return shortest(*real);
  return std::nullopt;
}

std::optional<PropertyList::Data> UserDefaults::dataForKey(std::string_view key) const {
  const auto value = objectForKey(key);
  if (const auto* data = value ? value->getIf<PropertyList::Data>() : nullptr) return *data;
  return std::nullopt;
}

std::optional<PropertyList::Array> UserDefaults::arrayForKey(std::string_view key) const {
  const auto value = objectForKey(key);
  if (const auto* array = value ? value->getIf<PropertyList::Array>() : nullptr) return *array;
  return std::nullopt;
}

std::optional<UserDefaults::Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
  const auto value = objectForKey(key);
  if (const auto* dictionary = value ? value->getIf<Dictionary>() : nullptr) return *dictionary;
  return std::nullopt;
}

UserDefaults::Dictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  Dictionary merged = values_;
  for (const auto& [key, elements] : lists_) merged.emplace(key, unpackedElements(*elements));
  merged.insert(registered_.begin(), registered_.end());
  return merged;
}

void UserDefaults::changedLocked() {
  if (!file_) return;
  dirty_ = true;
  if (saveQueued_) return;
  // One write for all the changes of a pass (a login's answer sets many values): each write
  // costs two fsyncs.
  saveQueued_ = RunLoop::performAtEndOfPass([pending = pendingSave_] {
    std::lock_guard lock(pending->mutex);
    if (pending->store) pending->store->saveAtEndOfPass();
  });
  if (!saveQueued_) saveLocked(/*wait=*/true);
}

void UserDefaults::retryLaterLocked() {
  RunLoop* loop = RunLoop::mainIfMade();
  if (!loop || retryPosted_) return;
  retryPosted_ = true;
  // A screen that waits for the loop to run something is shown the failure now.
  loop->post([] {});
  loop->postAfter(Seconds(kRetryAfterSeconds), [pending = pendingSave_] {
    std::lock_guard lock(pending->mutex);
    if (!pending->store) return;
    UserDefaults& store = *pending->store;
    std::lock_guard storeLock(store.mutex_);
    store.retryPosted_ = false;
    if (store.dirty_ && !store.saveQueued_) store.saveLocked(/*wait=*/false);
  });
}

std::vector<UserDefaultsError> UserDefaults::saveAllBeforeTheEnd() {
  std::vector<UserDefaultsError> unsaved;
  {
    auto& live = liveStores();
    std::lock_guard lock(live.mutex);
    for (UserDefaults* store : live.stores) {
      std::lock_guard storeLock(store->mutex_);
      // A save queued for the end of a pass is made now: no pass ends any more.
      if (store->dirty_ && store->writable_) {
        store->saveLocked(/*wait=*/true);
      } else {
        store->waitForWritesLocked();
      }
      if (store->dirty_) {
        unsaved.push_back(store->error_.value_or(
            UserDefaultsError{UserDefaultsError::Kind::writeFailed, "not saved", {}, *store->file_}));
        // Told as lost: no later end (the store's own) writes it elsewhere, nor differently.
        store->dirty_ = false;
      }
    }
  }
  waitForAllSaves();
  return unsaved;
}

std::vector<UserDefaultsError> UserDefaults::problemsFrom(std::size_t from) {
  auto& list = problems();
  std::lock_guard lock(list.mutex);
  if (from >= list.told.size()) return {};
  return {list.told.begin() + static_cast<std::ptrdiff_t>(from), list.told.end()};
}

std::size_t UserDefaults::problemCount() {
  auto& list = problems();
  std::lock_guard lock(list.mutex);
  return list.told.size();
}

void UserDefaults::removeUnfinishedSaves(const fs::path& root, const fs::path& base) {
  waitForAllSaves();  // none of this process's own
  removeStaleTemporaries(SafeDir(base), root, [](const std::string& name) { return isTemporaryOfAStore(name); });
}

void UserDefaults::saveAtEndOfPass() {
  std::lock_guard lock(mutex_);
  saveQueued_ = false;
  if (dirty_) saveLocked(/*wait=*/false);
}

void UserDefaults::setObject(PropertyList value, std::string_view key) {
  std::lock_guard lock(mutex_);
  if (auto held = lists_.find(key); held != lists_.end()) {
    lists_.erase(held);
    values_.insert_or_assign(std::string(key), std::move(value));
    return changedLocked();
  }
  auto [entry, added] = values_.try_emplace(std::string(key), value);
  if (!added) {
    // What the store holds already is not written again (unless an earlier write is still owed).
    if (entry->second == value && !dirty_) return;
    entry->second = std::move(value);
  }
  changedLocked();
}

void UserDefaults::setArray(std::size_t count, const std::function<PropertyList(std::size_t)>& element,
                            std::string_view key) {
  setPacked(
      count, [&](std::size_t i, std::string& out) { pack(element(i), out); }, key);
}

void UserDefaults::setDictionaries(std::size_t count,
                                   const std::function<void(std::size_t, PackedDictionary&)>& element,
                                   std::string_view key) {
  PackedDictionary dictionary;
  setPacked(
      count, [&](std::size_t i, std::string& out) { dictionary.pack(i, element, out); }, key);
}

void UserDefaults::setPacked(std::size_t count, const std::function<void(std::size_t, std::string&)>& packOne,
                             std::string_view key) {
  std::lock_guard lock(mutex_);
  bool changed = values_.erase(std::string(key)) > 0;
  auto held = lists_.find(key);
  if (held == lists_.end()) {
    held = lists_.emplace(std::string(key), std::make_shared<List>()).first;
    changed = true;
  }
  // Element by element in place: what the store holds already is neither copied nor written again.
  // A list that a save under way reads is copied before its first change.
  auto& list = held->second;
  const auto own = [&]() -> List& {
    if (list.use_count() > 1) list = std::make_shared<List>(*list);
    // The writer's last read of the list comes before this store's changes of it.
    std::atomic_thread_fence(std::memory_order_acquire);
    return *list;
  };
  if (list.use_count() == 1) own().reserve(count);
  std::string packed;
  for (std::size_t i = 0; i < count; ++i) {
    packed.clear();
    packOne(i, packed);
    if (i == list->size()) {
      own().push_back(packed);
      changed = true;
    } else if ((*list)[i] != packed) {
      own().replace(i, packed);
      changed = true;
    }
  }
  if (list->size() > count) {
    own().truncate(count);
    changed = true;
  }
  if (changed || dirty_) changedLocked();
}

UserDefaults::PackedList UserDefaults::packArray(std::size_t count,
                                                 const std::function<PropertyList(std::size_t)>& element) {
  return packList(count, [&](std::size_t i, std::string& out) { pack(element(i), out); });
}

UserDefaults::PackedList UserDefaults::packDictionaries(
    std::size_t count, const std::function<void(std::size_t, PackedDictionary&)>& element) {
  PackedDictionary dictionary;
  return packList(count, [&](std::size_t i, std::string& out) { dictionary.pack(i, element, out); });
}

UserDefaults::PackedList UserDefaults::packList(std::size_t count,
                                                const std::function<void(std::size_t, std::string&)>& packOne) {
  PackedList list;
  list.elements_ = std::make_shared<List>();
  list.elements_->reserve(count);
  for (std::size_t i = 0; i < count; ++i) list.elements_->emplace_back([&](std::string& out) { packOne(i, out); });
  return list;
}

void UserDefaults::PackedDictionary::key(std::string_view key) {
  // The key before is compared where it was written.
  if (count_++ > 0 && !(std::string_view(*out_).substr(previousAt_, previousSize_) < key)) inOrder_ = false;
  packCount(key.size(), *out_);
  previousAt_ = out_->size();
  previousSize_ = key.size();
  *out_ += key;
}

void UserDefaults::PackedDictionary::setString(std::string_view key, std::string_view value) {
  this->key(key);
  *out_ += 's';
  packBytes(value, *out_);
}

void UserDefaults::PackedDictionary::setBool(std::string_view key, bool value) {
  this->key(key);
  *out_ += value ? 't' : 'f';
}

void UserDefaults::PackedDictionary::pack(std::size_t i,
                                          const std::function<void(std::size_t, PackedDictionary&)>& element,
                                          std::string& out) {
  count_ = 0;
  inOrder_ = true;
  const std::size_t mark = out.size();
  // The members are written where they go, after the count's place: a count below 128 takes its one
  // byte, a larger one is put in when known.
  out += 'o';
  out += '\0';
  out_ = &out;
  element(i, *this);
  out_ = nullptr;
  if (count_ < 0x80) {
    out[mark + 1] = static_cast<char>(count_);
  } else {
    std::string count;
    packCount(count_, count);
    out.replace(mark + 1, 1, count);
  }
  if (!inOrder_) {
    // As its value holds it: sorted, each key once.
    const PropertyList value = unpacked(std::string_view(out).substr(mark));
    out.resize(mark);
    platform::pack(value, out);
  }
}

void UserDefaults::setArray(PackedList list, std::string_view key) {
  auto elements = list.elements_ ? std::move(list.elements_) : std::make_shared<List>();
  {
    std::lock_guard lock(mutex_);
    bool changed = values_.erase(std::string(key)) > 0;
    auto held = lists_.find(key);
    if (held == lists_.end()) {
      held = lists_.emplace(std::string(key), nullptr).first;
      changed = true;
    }
    // The same list again (a list fetched anew that did not change) is not written again.
    if (changed || !held->second || *held->second != *elements) {
      std::swap(held->second, elements);
      changed = true;
    }
    if (changed || dirty_) changedLocked();
  }
  // The list that is not kept goes here, outside the lock (unless a save under way still reads it).
}

void UserDefaults::removeObjectForKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto held = lists_.find(key);
  const bool wasHeld = held != lists_.end();
  if (wasHeld) lists_.erase(held);
  if (values_.erase(std::string(key)) == 0 && !wasHeld) return;
  changedLocked();
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : defaults) registered_.insert_or_assign(key, value);
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  // The save queued for the end of the pass writes these changes with the pass's others.
  if (saveQueued_) return writable_;
  if (dirty_) {
    saveLocked(/*wait=*/true);
  } else {
    waitForWritesLocked();
  }
  return !dirty_;
}

std::optional<UserDefaultsError> UserDefaults::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace platform
