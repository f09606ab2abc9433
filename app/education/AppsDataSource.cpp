// SPDX-License-Identifier: Apache-2.0
#include "app/education/AppsDataSource.h"

#include <algorithm>

#include "app/education/TeacherConsole.h"
#include "platform/foundation/LocalizableKey.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextCompare.h"

namespace brenvold {

// Keeps the loaded rows, the shown rows and the chosen uuids apart. A load fills allApps_,
// applySearch copies the matching rows into the shown items, and toggling changes the uuid set,
// which therefore survives a new search. commitSelection finally hands the set to the content's
// setter.
const char* AppsDataSource::titleKey(Kind kind) {
  switch (kind) {
    case Kind::apps:
      return platform::localizableKey("edu_apps");
    case Kind::systemApps:
      return platform::localizableKey("edu_system_apps");
    case Kind::weblinks:
      return platform::localizableKey("edu_weblinks");
  }
  return "";
}

const char* AppsDataSource::emptySearchKey(Kind kind) {
  return kind == Kind::weblinks ? platform::localizableKey("No websites found.\nPlease check your search entry.")
                                : platform::localizableKey("No apps found.\nPlease check your search entry.");
}

AppsDataSource::AppsDataSource(const Data& data, Kind kind, std::shared_ptr<TeacherConsole> console)
    : data_(data), kind_(kind), console_(std::move(console)) {
  if (data_.getter) {
    // Starts from the uuids already in the content; the set drops duplicates.
    const auto chosen = data_.getter();
    selectedApps_.insert(chosen.begin(), chosen.end());
  }
}

UserLifetime::Token AppsDataSource::user() const { return console_->sessionToken(); }

void AppsDataSource::setAllApps(std::vector<SelectableAppInfo> rows) { setRows(std::move(rows)); }

void AppsDataSource::setRows(std::vector<SelectableAppInfo> rows) {
  allApps_ = std::move(rows);
  rowOf_.clear();
  rowOf_.reserve(allApps_.size());
  // The keys are views into the strings of allApps_, so they are built after the move and hold
  // only while that vector is unchanged. try_emplace keeps the first row of a repeated uuid: a, b,
  // a gives a at 0 and b at 1.
  for (std::size_t at = 0; at < allApps_.size(); ++at) rowOf_.try_emplace(allApps_[at].appUuid, at);
}

const SelectableAppInfo* AppsDataSource::appWithUuid(std::string_view uuid) const {
  const auto row = rowOf_.find(uuid);
  return row == rowOf_.end() ? nullptr : &allApps_[row->second];
}

void AppsDataSource::applySearch() {
  platform::RunLoop::assertMainThread();
  std::vector<SelectableAppInfo> shown;
  // One typed character still shows the full list; filtering begins with the second.
  if (searchText_ && platform::characterCount(*searchText_) >= 2) {
    std::copy_if(allApps_.begin(), allApps_.end(), std::back_inserter(shown), [&](const SelectableAppInfo& row) {
      return platform::localizedCaseInsensitiveContains(row.name, *searchText_);
    });
  } else {
    shown = allApps_;
  }
  setItems(std::move(shown));
}

bool AppsDataSource::isSelected(int item) const {
  if (item < 0 || item >= count()) return false;
  return selectedApps_.contains(items()[static_cast<std::size_t>(item)].appUuid);
}

void AppsDataSource::toggleSelection(int item) {
  platform::RunLoop::assertMainThread();
  if (item < 0 || item >= count()) return;
  // The index counts shown items, not allApps_, so it is turned into a uuid at once.
  const std::string& uuid = items()[static_cast<std::size_t>(item)].appUuid;
  // erase returns 0 when the uuid was not chosen, and then it is inserted.
  if (!selectedApps_.erase(uuid)) selectedApps_.insert(uuid);
  observatory().dataSourceDidChangeItemAt(*this, item);
}

void AppsDataSource::commitSelection() {
  platform::RunLoop::assertMainThread();
  std::vector<std::string> chosen;
  // The set is sorted, so the uuids are written in string order, not in the order they were
  // picked.
  std::copy_if(selectedApps_.begin(), selectedApps_.end(), std::back_inserter(chosen),
               [](const std::string& uuid) { return !uuid.empty(); });
  if (data_.setter) data_.setter(std::move(chosen));
  // Runs after the setter, so a rebuild can read the new list.
  if (data_.onUpdated) data_.onUpdated();
}

void AppsDataSource::setLoading(bool loading) {
  isLoading_ = loading;
  observatory().dataSourceDidChangeLoadingState(*this);
}

void AppsDataSource::loaded(std::vector<SelectableAppInfo> rows) {
  std::erase_if(rows, [](const SelectableAppInfo& row) { return row.appUuid.empty(); });
  setRows(std::move(rows));
  applySearch();
  // Comes last, so observers told that loading ended already find the new items.
  setLoading(false);
}

void AppsDataSource::loadFailed(const platform::ErrorPtr& error) {
  observatory().dataSourceDidFailWith(*this, error);
  setLoading(false);
}

}  // namespace brenvold
