// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/olderclient/URLConnectionHandler.h"

namespace brenvold {

/// Registers this device for push messages together with the apps installed from the catalogue,
/// on servers without extended push subscription. Sends again only when the installed versions
/// changed since the last registration, or after a registration that could not be delivered.
class RegisterPushDeviceWithInstalledAppsHandler : public URLConnectionHandler {
 public:
  /// What the registration reads of a catalogue app version.
  struct AppVersion {
    std::optional<std::string> appUuid;
    std::optional<std::string> uuid;
    std::optional<std::string> version;
    /// The version offers the open action (3): it is installed.
    bool installed = false;
  };

  explicit RegisterPushDeviceWithInstalledAppsHandler(const std::shared_ptr<OlderClientSession>& session)
      : URLConnectionHandler(session) {
    fixConnectionTimeout();
  }

  /// NO without a list, while a registration runs, without a push token, or when nothing changed;
  /// else the registration starts. The push token is the session's current one.
  bool sendInstalledApps(const std::optional<std::vector<AppVersion>>& versions, std::int32_t badgeCount);
  /// App uuid → version text of the last registration sent.
  const std::optional<std::map<std::string, std::string>>& lastUpload() const { return lastUpload_; }

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 protected:
  std::string_view logName() const override { return "SendInstalledAppsHandler"; }

 private:
  std::optional<std::map<std::string, std::string>> lastUpload_;
};

}  // namespace brenvold
