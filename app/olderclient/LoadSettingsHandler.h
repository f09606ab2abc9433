// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/URLConnectionHandler.h"

namespace brenvold {

class LoadSettingsDelegate {
 public:
  virtual ~LoadSettingsDelegate() = default;
  /// The server's settings, or none on any failure.
  virtual void settingsLoaded(std::shared_ptr<ServerSettingsModel> settings) = 0;
};

/// Loads the server's settings for this client in the application's language. Lives across
/// logins: an answer that does not parse hands on none, never an earlier session's settings.
class LoadSettingsHandler : public URLConnectionHandler {
 public:
  explicit LoadSettingsHandler(const std::shared_ptr<OlderClientSession>& session) : URLConnectionHandler(session) {
    fixConnectionTimeout();
  }

  /// NO while a load runs (or without a usable server URL); the delegate is held weakly.
  bool loadSettings(std::weak_ptr<LoadSettingsDelegate> delegate);
  /// The model of the last answer that parsed.
  const std::shared_ptr<ServerSettingsModel>& settings() const { return settings_; }

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 private:
  void answer(std::shared_ptr<ServerSettingsModel> settings);

  std::weak_ptr<LoadSettingsDelegate> delegate_;
  std::shared_ptr<ServerSettingsModel> settings_;
};

}  // namespace brenvold
