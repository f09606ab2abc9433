// SPDX-License-Identifier: Apache-2.0
#include "tools/demo-server/InstallRoutes.h"

#include <memory>

#include <httplib.h>

#include "platform/foundation/PercentEncoding.h"
#include "tools/demo-server/LegacyCatalogRoutes.h"

namespace demo {
namespace {

// Answers a request to install catalogue versions and records the result on the device that asked.
// The route checks the caller and the uuids first, then has the versions entered among the
// device's installed apps, and last redirects to an install link carrying the uuids. Entering them
// replaces an older record of the same app, updates the device's compliance and calls the hook.
// The route holds the server's lock throughout, and the functions that work on the data rely on
// that.
void sendInstallError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  const Json body = {{"total", 0}, {"status", "ERROR"}, {"message", message}, {"results", Json::array()}};
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

/// The app and version records of a catalogue version, or nulls.
std::pair<const Json*, const Json*> catalogueVersion(DemoData& data, const std::string& versionUuid) {
  for (const auto& app : data["apps"]) {
    const auto versions = app.find("versions");
    if (versions == app.end() || !versions->is_array()) continue;
    for (const auto& version : *versions) {
      if (version.value("uuid", "") == versionUuid) return {&app, &version};
    }
  }
  return {nullptr, nullptr};
}

Json installedApp(const Json& app, const Json& version, const std::string& deviceUuid) {
  // The code doubles as the text when there is no name: a version with code 42 and no
  // "versionName" shows "42".
  const auto code = version.value("versionCode", 0);
  // The version text as the catalogue shows it: what the application compares.
  const std::string text = version.value("versionName", std::to_string(code));
  return {{"identifier", app.value("internalName", "")},
          {"name", app.value("defaultName", "")},
          {"shortVersion", text},
          {"version", text},
          {"versionCode", code},
          {"versionUuid", version.value("uuid", "")},
          {"deviceUuid", deviceUuid},
          {"managed", true},
          {"installing", false},
          {"managedAppStatus", "MANAGED"}};
}

}  // namespace

void installOnDevice(DemoData& data, const std::string& deviceUuid, const std::vector<std::string>& versionUuids,
                     const InstallHook& hook) {
  if (deviceUuid.empty()) return;
  std::vector<std::pair<const Json*, const Json*>> records;
  for (const auto& uuid : versionUuids) {
    // The records point into `data`, so the catalogue must stay unchanged until the loops below
    // are done.
    if (const auto record = catalogueVersion(data, uuid); record.second) records.push_back(record);
  }
  if (Json* entry = data.find("devices", deviceUuid, "/device/uuid")) {
    Json& installed = (*entry)["device"]["installedApps"];
    if (!installed.is_array()) installed = Json::array();
    for (const auto& [app, version] : records) {
      const std::string identifier = app->value("internalName", "");
      Json record = installedApp(*app, *version, deviceUuid);
      // Matched by app, not by version: of two versions of one app in a single request, the later
      // one stays.
      auto same = std::find_if(installed.begin(), installed.end(),
                               [&](const Json& held) { return held.value("identifier", "") == identifier; });
      if (same != installed.end())
        *same = std::move(record);
      else
        installed.push_back(std::move(record));
    }
  }
  for (const auto& [app, version] : records) complianceAppInstalled(data, deviceUuid, app->value("uuid", ""));
  // The hook gets the uuids as they were asked for, including those skipped above.
  if (hook) hook(data, deviceUuid, versionUuids);
}

void installInstallRoutes(InstallHost host) {
  // The handler outlives this call, so it shares ownership of the host. The host's mutex, data and
  // hook are references and must outlive the handler in turn.
  auto shared = std::make_shared<InstallHost>(std::move(host));
  shared->route("GET", "/brenvold/api/v1/apps/ios/manifest",
                [shared](const httplib::Request& req, httplib::Response& res) {
                  // Still held while the hook runs; the mutex is not recursive, so a hook must not
                  // lock it again.
                  std::lock_guard lock(shared->mutex);
                  if (shared->caller(req).empty()) return sendInstallError(res, 401, "Not signed in");
                  const auto count = req.get_param_value_count("versionUuid");
                  if (count == 0) return sendInstallError(res, 400, "No versionUuid");
                  std::vector<std::string> uuids;
                  for (std::size_t i = 0; i < count; ++i) {
                    const std::string uuid = req.get_param_value("versionUuid", i);
                    // Each uuid is checked before the first one is installed, so a 404 leaves the
                    // device as it was.
                    if (!catalogueVersion(shared->data, uuid).second)
                      return sendInstallError(res, 404, "No version " + uuid);
                    uuids.push_back(uuid);
                  }
                  // A signed-in user without a device gives an empty uuid: nothing is installed,
                  // but the redirect is still sent.
                  installOnDevice(shared->data, shared->device(req), uuids, shared->hook);
                  std::string list;
                  for (const auto& uuid : uuids)
                    list += (list.empty() ? "" : ",") + platform::percentEncodeQueryValue(uuid);
                  res.status = 302;
                  res.set_header("Location", "itms-services://?action=download-manifest&versions=" + list);
                });
}

}  // namespace demo
