// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>

#include "app/session/CategoryModel.h"

namespace brenvold {

/// The chosen state per category, categories told apart as objects: a category with an entry has
/// its entry's state, every other the state of the rest. So "all chosen" holds no entry per
/// category, however many a catalogue has.
class CategorySelection {
 public:
  using Entries = std::map<std::shared_ptr<CategoryModel>, bool>;

  /// Nothing chosen but what the entries choose.
  CategorySelection() = default;
  CategorySelection(std::initializer_list<Entries::value_type> entries) : entries_(entries) {}
  /// Every category chosen.
  static CategorySelection all() {
    CategorySelection selection;
    selection.others_ = true;
    return selection;
  }

  bool isChosen(const std::shared_ptr<CategoryModel>& category) const {
    const auto entry = entries_.find(category);
    return entry == entries_.end() ? others_ : entry->second;
  }
  /// The state of the categories without an entry.
  bool othersChosen() const { return others_; }

  /// The entry of `category`, made with the state of the rest where it has none.
  bool& operator[](const std::shared_ptr<CategoryModel>& category) {
    return entries_.try_emplace(category, others_).first->second;
  }
  bool at(const std::shared_ptr<CategoryModel>& category) const { return entries_.at(category); }
  std::size_t count(const std::shared_ptr<CategoryModel>& category) const { return entries_.count(category); }
  const Entries& entries() const { return entries_; }
  Entries::iterator begin() { return entries_.begin(); }
  Entries::iterator end() { return entries_.end(); }
  Entries::const_iterator begin() const { return entries_.begin(); }
  Entries::const_iterator end() const { return entries_.end(); }

  bool operator==(const CategorySelection& other) const = default;

 private:
  Entries entries_;
  bool others_ = false;
};

}  // namespace brenvold
