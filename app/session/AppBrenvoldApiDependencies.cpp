// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppBrenvoldApiDependencies.h"

#include <mutex>

#include "app/session/AppSettings.h"
#include "app/session/DataManagerProtocol.h"
#include "app/session/ModernDataManager.h"

namespace brenvold {

void AppBrenvoldApiDependencies::setup() {
  brenvoldkit::setupBrenvoldApi(std::make_shared<AppBrenvoldApiDependencies>());
}

platform::Seconds AppBrenvoldApiDependencies::requestTimeout() const {
  auto coordinator = sharedDataManager();
  return platform::Seconds(coordinator ? coordinator->connectionTimeout() : kDefaultRequestTimeout);
}

std::optional<std::string> AppBrenvoldApiDependencies::primaryServerUrl() const {
  auto coordinator = sharedDataManager();
  return coordinator ? coordinator->serverUrl() : std::nullopt;
}

void AppBrenvoldApiDependencies::prepare(platform::URLRequest& urlRequest) const {
  ModernDataManager::instance()->addDeviceHeaders(urlRequest);
  if (auto coordinator = sharedDataManager()) coordinator->prepareUrlRequest(urlRequest);
}

std::shared_ptr<platform::URLSession> AppBrenvoldApiDependencies::urlSession() const {
  // The kit may start a request off the main thread: the lazy creation happens once.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  return ModernDataManager::instance()->sessionCreatingIfNeeded();
}

std::optional<std::string> AppBrenvoldApiDependencies::fallbackServerUrl() const {
  return AppSettings::instance()->managedServerUrl();
}

bool isLocalhost(const platform::URL& url) {
  const auto& host = url.host();
  return host && (*host == "localhost" || *host == "127.0.0.1");
}

}  // namespace brenvold
