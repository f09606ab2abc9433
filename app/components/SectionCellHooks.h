// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace brenvold {

// What the section adapters need of the lesson editor's types: its edit observer, the app picker's
// source and cell, and the restriction cell. Those types implement these interfaces.

/// Told that the user edited an item.
class EditObserver {
 public:
  virtual ~EditObserver() = default;
  virtual void didEdit() = 0;
};

/// The app picker's source: which apps are chosen.
class AppSelectionDataSource {
 public:
  virtual ~AppSelectionDataSource() = default;
  virtual const std::set<std::string>& selectedApps() const = 0;
};

/// The app picker's cell: shows whether its app is included (a check mark) instead of being selected.
class AppInclusionCell {
 public:
  virtual ~AppInclusionCell() = default;
  /// The app uuid of the cell's view model; none while it has no model.
  virtual std::optional<std::string> includedAppUuid() const = 0;
  virtual void setIncluded(bool included) = 0;
};

/// A cell that reports edits (the restriction switch cell); it keeps the observer weakly.
class EditObservingCell {
 public:
  virtual ~EditObservingCell() = default;
  virtual void setObserver(std::weak_ptr<EditObserver> observer) = 0;
};

}  // namespace brenvold
