// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/education/AppsDataSource.h"
#include "platform/foundation/DispatchGroup.h"

namespace brenvold {

/// The organisation's released native and public apps for the device's platform, marked with
/// their volume-purchase licences. The base infos and the licences load side by side; a failure
/// of either is reported to the observers (the base infos' first) and keeps the rows.
///
/// Licences: with the server feature for several tokens all of them; otherwise those of the
/// first token, and none at all (without a request) when there is no token.
class VppAndNativeAppsDataSource : public AppsDataSource {
 public:
  static std::shared_ptr<VppAndNativeAppsDataSource> make(const Data& data, std::shared_ptr<TeacherConsole> console) {
    return started(
        std::shared_ptr<VppAndNativeAppsDataSource>(new VppAndNativeAppsDataSource(data, std::move(console))));
  }

  void load() override;

 private:
  VppAndNativeAppsDataSource(const Data& data, std::shared_ptr<TeacherConsole> console)
      : AppsDataSource(data, Kind::apps, std::move(console)) {}

  std::shared_ptr<platform::DispatchGroup> dispatchGroup_ = std::make_shared<platform::DispatchGroup>();
};

}  // namespace brenvold
