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

/// What the older catalogue routes need of the server they are installed in.
struct LegacyCatalogHost {
  /// Registers a handler for a method ("GET", "POST", "PUT") and a path pattern with the server.
  std::function<void(const std::string& method, const std::string& pattern,
                     std::function<void(const httplib::Request&, httplib::Response&)>)>
      route;
  std::shared_mutex& mutex;  // guards `data`; held while a route runs
  DemoData& data;
  /// The signed-in user (session cookie or enrolled device) of a request; empty when none. Called
  /// with the mutex held.
  std::function<std::string(const httplib::Request&)> caller;
  /// The user of a request's session cookie; empty when none. Reads only: called with the mutex
  /// held shared.
  std::function<std::string(const httplib::Request&)> sessionUser;
};

/// Answers a request before routing when it can (a kept app list for a session's user); false
/// leaves it to the routes.
using EarlyAnswer = std::function<bool(const httplib::Request&, httplib::Response&)>;

/// The older client's catalogue requests: the app list in its older shape (asked with a "locale"),
/// the review workflow, next steps and decisions, permissions per release state, compliance
/// violations per device and the public store proxy (search, details, requests). Their state is
/// `data["legacyCatalog"]` (from data/legacyCatalog.json); every review decision's body is kept in
/// its "decisions" list. Install before the newer catalogue routes: the app list route serves both.
/// The server asks the answer given back before routing each request (after its faults).
EarlyAnswer installLegacyCatalogRoutes(LegacyCatalogHost host);

/// The older app-list answer of the data for `locale` (every app; filtering is the route's).
Json legacyAppList(DemoData& data, const std::string& locale);

/// An app was installed on a device: the device's violated app rule no longer asks for it, and a
/// rule with no app left to install or remove is resolved. Whether the compliance data changed.
/// Called with the data's mutex held (the install routes call it).
bool complianceAppInstalled(DemoData& data, const std::string& deviceUuid, const std::string& appUuid);
/// The same for the apps of installed catalogue versions: the server's default install hook.
void complianceVersionsInstalled(DemoData& data, const std::string& deviceUuid,
                                 const std::vector<std::string>& versionUuids);

/// Gives every app a review and a development version beside its first one (large-catalogue runs).
void addReviewAndDevelopmentVersions(DemoData& data);

}  // namespace demo
