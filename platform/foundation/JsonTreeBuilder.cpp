// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/JsonTreeBuilder.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string_view>

namespace platform::json_detail {

namespace {
// Up to this many members an object is searched pair by pair for a repeated key; a larger one is
// sorted (an index of hashes could be flooded by keys made to collide).
constexpr std::size_t kPairwiseMembers = 12;
constexpr std::uint32_t kDropped = UINT32_MAX;
}  // namespace

bool JsonTreeBuilder::start_object(std::size_t count) {
  if (!hasRoom()) return false;
  Json& object = placed(Json::value_t::object);
  // The count is only a hint (a parse that knows it bounds it by its text's size).
  if (count != static_cast<std::size_t>(-1)) object.get_ref<Json::object_t&>().reserve(count);
  open_.push_back(&object);
  return true;
}

bool JsonTreeBuilder::end_object() {
  resolveRepeatedKeys(open_.back()->get_ref<Json::object_t&>());
  open_.pop_back();
  return true;
}

bool JsonTreeBuilder::start_array(std::size_t count) {
  if (!hasRoom()) return false;
  Json& array = placed(Json::value_t::array);
  if (count != static_cast<std::size_t>(-1)) array.get_ref<Json::array_t&>().reserve(count);
  open_.push_back(&array);
  return true;
}

void JsonTreeBuilder::resolveRepeatedKeys(Json::object_t& object) {
  // The members by place (the object's own [] takes a key).
  auto& members = static_cast<Json::object_t::Container&>(object);
  const std::size_t count = members.size();
  if (count < 2) return;
  if (count <= kPairwiseMembers) {
    bool repeated = false;
    for (std::size_t i = 0; i + 1 < count && !repeated; ++i) {
      for (std::size_t j = i + 1; j < count && !repeated; ++j) repeated = members[i].first == members[j].first;
    }
    if (!repeated) return;
  }
  // Places sorted by their key's hash, those of one hash then by key: each run of equal keys is one
  // key, its places in order. (Keys made to collide make a long run of one hash, which costs a
  // sort by key, as it would without hashes, and never more.)
  slots_.resize(count);
  for (std::uint32_t at = 0; at < count; ++at) {
    slots_[at] = {std::hash<std::string_view>{}(members[at].first), at};
  }
  std::sort(slots_.begin(), slots_.end(),
            [](const Slot& a, const Slot& b) { return a.hash < b.hash || (a.hash == b.hash && a.place < b.place); });
  const auto key = [&](std::size_t slot) -> const std::string& { return members[slots_[slot].place].first; };
  // For each place: where its value comes from (the last place of its key), or dropped.
  std::vector<std::uint32_t> source;
  for (std::size_t run = 0; run < count;) {
    std::size_t end = run + 1;
    while (end < count && slots_[end].hash == slots_[run].hash) ++end;
    if (end - run > 1) {
      std::stable_sort(
          slots_.begin() + static_cast<std::ptrdiff_t>(run), slots_.begin() + static_cast<std::ptrdiff_t>(end),
          [&members](const Slot& a, const Slot& b) { return members[a.place].first < members[b.place].first; });
      for (std::size_t first = run; first < end;) {
        std::size_t last = first;
        while (last + 1 < end && key(last + 1) == key(first)) ++last;
        if (last > first) {
          if (source.empty()) {
            source.resize(count);
            std::iota(source.begin(), source.end(), 0u);
          }
          source[slots_[first].place] = slots_[last].place;
          for (std::size_t at = first + 1; at <= last; ++at) source[slots_[at].place] = kDropped;
        }
        first = last + 1;
      }
    }
    run = end;
  }
  if (source.empty()) return;
  // Compacted in place rather than copied: an object of many members with a key repeated costs no
  // second list of them. A slot before `kept` is written only after its own value was taken.
  std::size_t kept = 0;
  for (std::size_t at = 0; at < count; ++at) {
    if (source[at] == kDropped) continue;
    if (source[at] != at) members[at].second = std::move(members[source[at]].second);
    if (kept != at) {
      std::destroy_at(&members[kept]);
      std::construct_at(&members[kept], std::move(members[at]));
    }
    ++kept;
  }
  while (members.size() > kept) members.pop_back();
}

}  // namespace platform::json_detail
