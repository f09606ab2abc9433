// SPDX-License-Identifier: Apache-2.0
#pragma once

// Helpers shared by the table and collection views (not part of the public interface).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

namespace platform::ui::detail {

/// Adds `view` to `owner` before the first subview the list manages with a larger key, so that
/// the screen text lists headers, rows and footers in order whatever order they came into view.
template <class Key>
void insertOrdered(View& owner, const std::shared_ptr<View>& view, const Key& key,
                   const std::map<const View*, Key>& keys) {
  const auto& subviews = owner.subviews();
  std::size_t index = subviews.size();
  for (std::size_t i = 0; i < subviews.size(); ++i) {
    if (subviews[i] == view) continue;
    auto found = keys.find(subviews[i].get());
    if (found != keys.end() && key < found->second) {
      index = i;
      break;
    }
  }
  owner.insertSubview(view, index);
}

/// Takes the last view of `pool[identifier]`, or nullptr.
template <class T>
std::shared_ptr<T> takeFromPool(std::map<std::string, std::vector<std::shared_ptr<T>>>& pool,
                                const std::string& identifier) {
  auto it = pool.find(identifier);
  if (it == pool.end() || it->second.empty()) return nullptr;
  auto view = it->second.back();
  it->second.pop_back();
  return view;
}

/// Entry `n` (from 1) counting through all sections, given the number of entries per section.
inline std::optional<IndexPath> nthIndexPath(int n, const std::vector<int>& counts) {
  if (n < 1) return std::nullopt;
  for (std::size_t section = 0; section < counts.size(); ++section) {
    if (n <= counts[section]) return IndexPath(static_cast<int>(section), n - 1);
    n -= counts[section];
  }
  return std::nullopt;
}

/// "section.item" from 1, the position a list shows in a cell's screen-text line.
inline std::string positionText(IndexPath path) {
  return std::to_string(path.section + 1) + "." + std::to_string(path.item + 1);
}

}  // namespace platform::ui::detail
