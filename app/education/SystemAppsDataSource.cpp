// SPDX-License-Identifier: Apache-2.0
#include "app/education/SystemAppsDataSource.h"

#include "app/education/PostingTo.h"

namespace brenvold {

// Turns the console's system apps into selectable rows, taking them from its cache or having it
// load them. Both ways end in show, and the cached map is copied and posted to the main queue, so
// its rows also arrive after load has returned.
void SystemAppsDataSource::load() {
  setLoading(true);
  auto show = forUser<TeacherConsole::SystemAppMap>(
      user(), std::static_pointer_cast<SystemAppsDataSource>(shared_from_this()),
      [](SystemAppsDataSource& source, const TeacherConsole::SystemAppMap& apps) { source.show(apps); });
  if (const auto& cached = console().iosSystemAppCache()) {
    console().mainQueue().async([show, apps = *cached] { show(apps); });
  } else {
    console().loadIosSystemApps(show);
  }
}

void SystemAppsDataSource::show(const TeacherConsole::SystemAppMap& apps) {
  std::vector<SelectableAppInfo> rows;
  for (const auto& [bundleId, item] : apps) {
    // A missing icon or identifier becomes an empty string.
    rows.push_back({item->localizedName(), item->iconUrl.value_or(""), item->identifier.value_or(""),
                    SelectableAppInfo::SystemApp{item}});
  }
  loaded(std::move(rows));
}

}  // namespace brenvold
