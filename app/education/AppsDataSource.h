// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/components/DataSource.h"
#include "app/components/SectionCellHooks.h"
#include "app/education/SelectableAppInfo.h"
#include "app/education/ValueProvider.h"
#include "app/support/UserLifetime.h"

namespace brenvold {

class TeacherConsole;

/// One list of the app picker: rows loaded once from the server, filtered by a search text, and
/// a set of chosen app uuids that is written into one uuid list of the edited content when the
/// picker closes. Rows without an app uuid are never offered, and an empty uuid is never written.
///
/// Made by a subclass's `make`, which starts the one load. Main thread only: answers reach the
/// rows, the loading state and the observers on the console's main queue.
class AppsDataSource : public ArrayDataSource<SelectableAppInfo>,
                       public AsyncDataSource,
                       public SearchableDataSource,
                       public SelectableDataSource,
                       public AppSelectionDataSource,
                       public std::enable_shared_from_this<AppsDataSource> {
 public:
  enum class Kind { apps, systemApps, weblinks };
  using Data = ValueProvider<std::vector<std::string>>;

  /// The picker's title key for a kind.
  static const char* titleKey(Kind kind);
  /// The picker's key for a search without result.
  static const char* emptySearchKey(Kind kind);

  const Data& data() const { return data_; }
  Kind kind() const { return kind_; }
  bool isLoading() const override { return isLoading_; }
  std::optional<std::string> searchText() const override { return searchText_; }
  void setSearchText(std::optional<std::string> text) override { searchText_ = std::move(text); }
  const std::set<std::string>& selectedApps() const override { return selectedApps_; }
  /// Every loaded row, in load order.
  const std::vector<SelectableAppInfo>& allApps() const { return allApps_; }
  /// The first row of `allApps` with that app uuid, or none.
  const SelectableAppInfo* appWithUuid(std::string_view uuid) const;
  /// Replaces the rows (the picker adds a web link it created); the shown items follow at the next
  /// `applySearch`.
  void setAllApps(std::vector<SelectableAppInfo> rows);

  /// Starts the one load of the rows.
  virtual void load() {}
  /// Rows of `allApps` whose name contains the search text (ignoring case) when it has at least
  /// two characters, else all; observers hear that the items changed.
  virtual void applySearch();
  bool isSelected(int item) const override;
  void toggleSelection(int item) override;
  /// Writes the chosen uuids into the content, then lets the content's owner rebuild.
  virtual void commitSelection();

 protected:
  AppsDataSource(const Data& data, Kind kind, std::shared_ptr<TeacherConsole> console);

  template <class Source>
  static std::shared_ptr<Source> started(std::shared_ptr<Source> source) {
    source->load();
    return source;
  }

  TeacherConsole& console() const { return *console_; }
  /// The teacher whose rows these are: an answer that comes after she left does nothing.
  UserLifetime::Token user() const;
  void setLoading(bool loading);
  /// Ends a load with its rows (those without app uuid left out): the rows, the search, then the
  /// loading state.
  void loaded(std::vector<SelectableAppInfo> rows);
  /// Ends a load that failed: observers hear the error, the rows stay, then the loading state.
  void loadFailed(const platform::ErrorPtr& error);

 private:
  Data data_;
  Kind kind_;
  std::shared_ptr<TeacherConsole> console_;
  bool isLoading_ = false;
  std::optional<std::string> searchText_;
  std::set<std::string> selectedApps_;
  std::vector<SelectableAppInfo> allApps_;
  /// An app uuid → its first row in `allApps_` (the views read the rows' uuids).
  std::unordered_map<std::string_view, std::size_t> rowOf_;

  void setRows(std::vector<SelectableAppInfo> rows);
};

}  // namespace brenvold
