// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/LocalizedTexts.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <stdexcept>

namespace brenvoldkit {

// Keeps a sorted set of language texts in one array of 32-bit words, which is built anew when an
// entry is added, replaced or erased. Such a change gathers the entries as views, edits that list
// and has `assign` copy it into a new block. `assign` neither sorts nor drops repeats, so its
// callers, the JSON readers included, must hand it strictly ascending keys. Lookups walk the block
// from its start. Empty texts have no block at all, a state that iteration and copying check for
// first.
template <class Each>
void LocalizedTexts::assign(std::size_t count, std::size_t chars, Each&& each) {
  if (count == 0) {
    block_.reset();
    return;
  }
  // The characters are rounded up to whole words. For "de_DE" -> "Hallo" and "en_US" -> "Hi" there
  // are 17 characters, so 2 + 2 * 2 + 5 = 11 words.
  const std::size_t words = kSizes + 2 * count + (chars + sizeof(std::uint32_t) - 1) / sizeof(std::uint32_t);
  // Made in full before the old block goes: the entries may lie in it.
  auto block = std::make_unique_for_overwrite<std::uint32_t[]>(words);
  block[kCount] = static_cast<std::uint32_t>(count);
  block[kWords] = static_cast<std::uint32_t>(words);
  std::uint32_t* sizes = block.get() + kSizes;
  char* at = reinterpret_cast<char*>(sizes + 2 * count);
  // The padding of the last word is zero, so that equal texts make equal blocks.
  std::memset(reinterpret_cast<char*>(block.get() + words) - sizeof(std::uint32_t), 0, sizeof(std::uint32_t));
  // Must follow the zeroing above: when all keys and texts are empty, the last word is a length,
  // not padding, and is filled here.
  each([&](std::string_view key, std::string_view text) {
    *sizes++ = static_cast<std::uint32_t>(key.size());
    *sizes++ = static_cast<std::uint32_t>(text.size());
    at = std::copy(key.begin(), key.end(), at);
    at = std::copy(text.begin(), text.end(), at);
  });
  block_ = std::move(block);
}

void LocalizedTexts::assign(const std::vector<value_type>& entries) {
  std::size_t chars = 0;
  for (const auto& [key, text] : entries) chars += key.size() + text.size();
  assign(entries.size(), chars, [&](auto&& add) {
    for (const auto& [key, text] : entries) add(key, text);
  });
}

LocalizedTexts::LocalizedTexts(std::initializer_list<value_type> entries) {
  // `insert` sorts each entry into place and skips a key already there, so the list may come in
  // any order.
  for (const auto& entry : entries) insert(entry);
}

LocalizedTexts::LocalizedTexts(const LocalizedTexts& other) { *this = other; }

LocalizedTexts& LocalizedTexts::operator=(const LocalizedTexts& other) {
  if (this == &other) return *this;
  if (!other.block_) {
    block_.reset();
  } else {
    // The block knows its own size, so it is copied flat without walking the entries.
    const std::size_t words = other.block_[kWords];
    auto block = std::make_unique_for_overwrite<std::uint32_t[]>(words);
    std::copy_n(other.block_.get(), words, block.get());
    block_ = std::move(block);
  }
  return *this;
}

LocalizedTexts::const_iterator LocalizedTexts::begin() const {
  if (!block_) return {};
  const std::uint32_t* sizes = block_.get() + kSizes;
  return {sizes, reinterpret_cast<const char*>(sizes + 2 * size())};
}

LocalizedTexts::const_iterator LocalizedTexts::end() const {
  if (!block_) return {};
  // Iterators compare by their lengths pointer alone, so the end needs no character pointer; it
  // must not be dereferenced.
  return {block_.get() + kSizes + 2 * size(), nullptr};
}

LocalizedTexts::const_iterator LocalizedTexts::find(std::string_view key) const {
  // A linear walk, because an entry's characters are found only by adding up the lengths before
  // it.
  for (auto at = begin(); at != end(); ++at) {
    if (at->first == key) return at;
  }
  return end();
}

std::string_view LocalizedTexts::at(std::string_view key) const {
  auto found = find(key);
  if (found == end()) throw std::out_of_range("LocalizedTexts::at: no text for the key");
  return found->second;
}

std::pair<LocalizedTexts::const_iterator, bool> LocalizedTexts::insert(value_type entry) {
  if (auto found = find(entry.first); found != end()) return {found, false};
  const std::string key(entry.first);  // the block that `entry` may lie in goes
  insert_or_assign(entry.first, entry.second);
  // Searched again, since iterators into the replaced block no longer hold.
  return {find(key), true};
}

void LocalizedTexts::insert_or_assign(std::string_view key, std::string_view text) {
  // These views point into the current block, which `assign` keeps until the new one is filled.
  std::vector<value_type> entries(begin(), end());
  // The first entry not below the key is either the key's own or the place that keeps the order:
  // "en_US" goes between "de_DE" and "fr_FR".
  const auto place = std::lower_bound(entries.begin(), entries.end(), key,
                                      [](const value_type& entry, std::string_view k) { return entry.first < k; });
  if (place != entries.end() && place->first == key) {
    place->second = text;
  } else {
    entries.insert(place, {key, text});
  }
  assign(entries);
}

std::size_t LocalizedTexts::erase(std::string_view key) {
  // An absent key leaves the block alone, so views and iterators stay valid.
  if (!contains(key)) return 0;
  std::vector<value_type> entries;
  for (const auto& entry : *this) {
    if (entry.first != key) entries.push_back(entry);
  }
  assign(entries);
  return 1;
}

bool operator==(const LocalizedTexts& a, const LocalizedTexts& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

platform::DecodeResult<LocalizedTexts> LocalizedTexts::fromJson(const platform::Json& json, const std::string& path) {
  auto texts = platform::decodeJson<std::map<std::string, std::string>>(json, path);
  if (!texts) return texts.error();
  // The map gives sorted keys without repeats, as `assign` needs, and it outlives the copying from
  // these views.
  std::vector<value_type> entries(texts.value().begin(), texts.value().end());
  LocalizedTexts out;
  out.assign(entries);
  return out;
}

// Keys in strict order are copied straight into the block; any other order takes the sorting path
// below. Each failing return comes before `out` is touched, so it then keeps its former texts.
bool LocalizedTexts::fromJsonView(const platform::JsonView& view, LocalizedTexts& out) {
  using Kind = platform::JsonView::Kind;
  if (view.kind() != Kind::object) return false;
  // Texts usually arrive few and in key order: gathered in one walk, they go into the block as they came.
  // The places are left unset until filled: zeroing them first took a third of this reading's time.
  struct Gathered {
    const char* key;
    const char* text;
    std::uint32_t keySize;
    std::uint32_t textSize;
  };
  Gathered gathered[8];
  constexpr std::size_t kGathered = std::size(gathered);
  std::size_t count = 0;
  std::size_t chars = 0;
  bool ordered = true;
  bool texts = true;
  std::string_view previous;
  std::string_view key;
  platform::JsonView keyText;  // read as a view: the keys gathered outlive the cursor's steps
  platform::JsonView text;
  for (platform::JsonMemberCursor members(view); members.next(keyText, text); ++count) {
    key = keyText.string();
    // The comparison is strict, so a repeated key also counts as out of order and reaches the path
    // that settles repeats.
    ordered = ordered && (count == 0 || previous < key);
    previous = key;
    if (text.kind() != Kind::string) {
      // Refused unless a later value of the same key holds instead, which only keys out of order allow.
      texts = false;
      // The loop header still counts this member, so `count` covers all members whatever their
      // kind.
      continue;
    }
    const std::string_view value = text.string();
    if (count < kGathered) {
      gathered[count] = {key.data(), value.data(), static_cast<std::uint32_t>(key.size()),
                         static_cast<std::uint32_t>(value.size())};
    }
    chars += key.size() + value.size();
  }
  if (ordered) {
    // Keys in strict order have no repeats, so no later value can replace the one that is not a
    // text.
    if (!texts) return false;
    out.assign(count, chars, [&](auto&& add) {
      // Up to eight entries come from the gathered places. With nine or more the view is walked
      // again, the first walk having already given the count and characters that size the block.
      if (count <= kGathered) {
        for (std::size_t at = 0; at < count; ++at) {
          add(std::string_view(gathered[at].key, gathered[at].keySize),
              std::string_view(gathered[at].text, gathered[at].textSize));
        }
      } else {
        for (platform::JsonMemberCursor members(view); members.next(key, text);) add(key, text.string());
      }
    });
    return true;
  }
  // Sorted once, whatever order the keys came in; of a repeated key the last value holds, whatever
  // kind the ones before it were.
  struct Member {
    std::string_view key;
    platform::JsonView value;
  };
  std::vector<Member> members;
  members.reserve(count);
  for (platform::JsonMemberCursor cursor(view); cursor.next(keyText, text);)
    members.push_back({keyText.string(), text});
  // Stability keeps repeats of a key in their order of arrival, so the last of a run is the last
  // one in the JSON.
  std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
  std::vector<value_type> entries;
  entries.reserve(members.size());
  for (std::size_t at = 0; at < members.size(); ++at) {
    // Skips all but the last of a run. {"b": "1", "a": null, "a": "2"} sorts to a: null, a: "2",
    // b: "1"; the null is passed over and "a" -> "2", "b" -> "1" remain.
    if (at + 1 < members.size() && members[at + 1].key == members[at].key) continue;
    if (members[at].value.kind() != Kind::string) return false;
    entries.emplace_back(members[at].key, members[at].value.string());
  }
  out.assign(entries);
  return true;
}

platform::Json LocalizedTexts::toJson() const {
  platform::Json out = platform::Json::object();
  for (const auto& [key, text] : *this) platform::appendJsonMember(out, std::string(key), std::string(text));
  return out;
}

}  // namespace brenvoldkit
