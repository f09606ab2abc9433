// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/RegisterPushDeviceWithInstalledAppsHandler.h"

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/support/OrderedDictionary.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"

namespace brenvold {

// Posts the push token, some device facts and the installed catalogue versions to the server, and
// skips the post when the versions equal those of the last one. sendInstalledApps builds two maps
// in one pass: attributes for the body, and versionTexts to compare with lastUpload_. The
// connection then ends in one of the two callbacks, which log the outcome and drop the connection.
bool RegisterPushDeviceWithInstalledAppsHandler::sendInstalledApps(
    const std::optional<std::vector<AppVersion>>& versions, std::int32_t badgeCount) {
  const auto current = session();
  auto token = current ? current->apnToken() : std::nullopt;
  if (!versions || isBusy() || !token || token->empty()) return false;

  nlohmann::json attributes = nlohmann::json::object();
  std::map<std::string, std::string> versionTexts;
  for (const auto& version : *versions) {
    // The app's uuid is the key and the version's uuid the value, so an entry that lacks either is
    // left out of the body and the comparison alike.
    if (!version.appUuid || !version.uuid) continue;
    // A version that is not installed keeps its key, with null here and an empty text below.
    // Removing an app therefore shows up as a change: "1.2" becomes "". A later entry for the same
    // app replaces an earlier one in both maps.
    attributes[*version.appUuid] = version.installed ? nlohmann::json(*version.uuid) : nlohmann::json(nullptr);
    versionTexts[*version.appUuid] = version.installed ? version.version.value_or("") : "";
  }
  // lastUpload_ is none until the first pass, so the first list differs from it even when it is
  // empty.
  if (lastUpload_ && *lastUpload_ == versionTexts) return false;
  lastUpload_ = versionTexts;

  auto request = requestWithUrlString(apiUrl("/push/devices/"));
  if (!request) return false;
  auto device = platform::DeviceInfo::current();
  const auto& bundle = platform::Bundle::main();
  auto locale = applicationLocale();
  // Splits at the first underscore: "de_DE" gives the language "de" and the country "DE". For "de"
  // alone find returns npos, so substr takes the whole text and the country is sent as null.
  auto underscore = locale.find('_');
  OrderedDictionary body;
  body.setObject(*token, "token");
  body.setObject("APNS", "providerType");
  body.setObject("Apple", "vendor");
  body.setObject(device.systemVersion, "osVersion");
  body.setObject(device.model, "model");
  body.setObject(device.name, "name");
  body.setObject(bundle.bundleIdentifier().value_or(""), "appPackageName");
  body.setObject(bundle.objectForInfoDictionaryKey("CFBundleVersion").value_or(""), "appVersion");
  body.setObject(locale.substr(0, underscore), "language");
  body.setObject(
      underscore == std::string::npos ? nlohmann::json(nullptr) : nlohmann::json(locale.substr(underscore + 1)),
      "country");
  body.setObject(badgeCount, "badge");
  body.setObject(attributes, "attributes");
  URLRequestUserAgent::setJsonBody(*request, body, "POST");
  if (request->httpBody()) OlderRequestLog::jsonBody("InstalledApps-Json: ", *request->httpBody());
  return connectionWithRequest(*request) != nullptr;
}

void RegisterPushDeviceWithInstalledAppsHandler::connectionDidFinishLoading(URLConnection& connection) {
  dropConnection();
  if (answerSucceeded(connection)) {
    OlderRequestLog::success(connection, false);
  } else {
    OlderRequestLog::failure(connection);
  }
}

void RegisterPushDeviceWithInstalledAppsHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  // An empty map takes the place of the undelivered one, so the next call with at least one usable
  // version differs from it and is sent, even if nothing was installed or removed meanwhile.
  lastUpload_ = std::map<std::string, std::string>{};
  dropConnection();
}

}  // namespace brenvold
