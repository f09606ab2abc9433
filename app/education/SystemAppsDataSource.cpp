// SPDX-License-Identifier: Apache-2.0
#include "app/education/SystemAppsDataSource.h"

namespace brenvold {

void SystemAppsDataSource::load() {
  setLoading(true);
  auto weak = std::weak_ptr<SystemAppsDataSource>(std::static_pointer_cast<SystemAppsDataSource>(shared_from_this()));
  auto show = [weak](const TeacherConsole::SystemAppMap& apps) {
    if (auto self = weak.lock()) self->show(apps);
  };
  if (const auto& cached = console().iosSystemAppCache()) {
    console().mainQueue().async([show, apps = *cached] { show(apps); });
  } else {
    console().loadIosSystemApps(show);
  }
}

void SystemAppsDataSource::show(const TeacherConsole::SystemAppMap& apps) {
  std::vector<SelectableAppInfo> rows;
  for (const auto& [bundleId, item] : apps) {
    rows.push_back({item->localizedName(), item->iconUrl.value_or(""), item->identifier.value_or(""),
                    SelectableAppInfo::SystemApp{item}});
  }
  loaded(std::move(rows));
}

}  // namespace brenvold
