// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "tools/demo-server/DemoData.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace demo {

/// Called, with the server's lock held, when an enrolled device asked to install catalogue versions.
using InstallHook =
    std::function<void(DemoData& data, const std::string& deviceUuid, const std::vector<std::string>& versionUuids)>;

/// What the install routes need of the server they are installed in.
struct InstallHost {
  std::function<void(const std::string& method, const std::string& pattern,
                     std::function<void(const httplib::Request&, httplib::Response&)>)>
      route;
  std::shared_mutex& mutex;  // guards `data` and `hook`; held while a route runs
  DemoData& data;
  /// The signed-in user (session cookie or enrolled device) of a request; empty when none.
  std::function<std::string(const httplib::Request&)> caller;
  /// The enrolled device whose uuid and key headers the request carries; empty when none.
  std::function<std::string(const httplib::Request&)> device;
  const InstallHook& hook;
};

/// The versions join the installed apps of the device (replacing an installed version of the same
/// app), its compliance follows and the hook hears them. Nothing without a device; unknown versions
/// are skipped. The caller holds the server's lock.
void installOnDevice(DemoData& data, const std::string& deviceUuid, const std::vector<std::string>& versionUuids,
                     const InstallHook& hook);

/// The install manifest: GET ".../apps/ios/manifest?versionUuid=…" answers 302 with the platform's
/// install link ("itms-services://…") in "Location". Versions asked for by an enrolled device join
/// its installed apps, and the hook hears them.
void installInstallRoutes(InstallHost host);

}  // namespace demo
