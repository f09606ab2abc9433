// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/LoadSettingsHandler.h"

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {

// Fetches the server's settings for the application's locale and hands the delegate the parsed
// model, or nullptr on failure. Both callbacks drop the connection before they answer, and the
// delegate is replaced after the busy check, so a call refused as busy leaves the running load's
// delegate in place.
bool LoadSettingsHandler::loadSettings(std::weak_ptr<LoadSettingsDelegate> delegate) {
  if (isBusy()) return false;
  auto request =
      requestWithUrlString(apiUrl("/settings?locale=" + platform::percentEncodeQueryValue(applicationLocale())));
  if (!request) return false;
  delegate_ = std::move(delegate);
  return connectionWithRequest(*request) != nullptr;
}

void LoadSettingsHandler::connectionDidFinishLoading(URLConnection& connection) {
  dropConnection();
  if (!answerSucceeded(connection)) {
    OlderRequestLog::failure(connection);
    answer(nullptr);
    return;
  }
  OlderRequestLog::success(connection);
  const auto& text = connection.responseString();
  auto settings = text ? ServerSettingsModel::ofAnswer(*text) : nullptr;
  if (!settings) {
    answer(nullptr);
    return;
  }
  // Reached after a successful parse, so an unreadable answer gives the delegate nullptr while the
  // earlier settings stay here.
  settings_ = std::move(settings);
  answer(settings_);
}

void LoadSettingsHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  dropConnection();
  answer(nullptr);
}

void LoadSettingsHandler::answer(std::shared_ptr<ServerSettingsModel> settings) {
  // A delegate that is gone by now hears nothing; `settings_` has been updated all the same.
  if (auto delegate = delegate_.lock()) delegate->settingsLoaded(std::move(settings));
}

}  // namespace brenvold
