// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/education/AppsDataSource.h"
#include "app/education/TeacherConsole.h"

namespace brenvold {

/// The built-in system apps, from the teacher console (loaded there when it has none yet), named
/// in the device's language. Their app uuid is the system app's identifier.
class SystemAppsDataSource : public AppsDataSource {
 public:
  static std::shared_ptr<SystemAppsDataSource> make(const Data& data, std::shared_ptr<TeacherConsole> console) {
    return started(std::shared_ptr<SystemAppsDataSource>(new SystemAppsDataSource(data, std::move(console))));
  }

  void load() override;

 private:
  SystemAppsDataSource(const Data& data, std::shared_ptr<TeacherConsole> console)
      : AppsDataSource(data, Kind::systemApps, std::move(console)) {}
  void show(const TeacherConsole::SystemAppMap& apps);
};

}  // namespace brenvold
