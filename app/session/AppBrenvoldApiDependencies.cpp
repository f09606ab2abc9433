// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppBrenvoldApiDependencies.h"

#include "app/session/AppSettings.h"
#include "app/session/DataManager.h"
#include "app/session/DataManagerProtocol.h"
#include "app/session/ModernDataManager.h"
#include "app/session/UserSession.h"

namespace brenvold {

void AppBrenvoldApiDependencies::setup(const std::shared_ptr<const DataManager>& coordinator) {
  // The registered object holds the coordinator only weakly, so registering does not keep it
  // alive.
  std::weak_ptr<const DataManager> weak = coordinator;
  brenvoldkit::setupBrenvoldApi(std::make_shared<AppBrenvoldApiDependencies>(
      [weak]() -> User {
        const auto manager = weak.lock();
        // With the coordinator gone or nobody logged in, the answer is an empty User, which every
        // method below accepts.
        auto user = manager ? manager->user() : nullptr;
        if (!user) return {};
        // Fetched before the return, because the braces are evaluated left to right and `user`
        // would already be moved from.
        auto newer = user->newer();
        return {std::move(user), std::move(newer)};
      },
      coordinator->settings()));
}

platform::Seconds AppBrenvoldApiDependencies::requestTimeout() const {
  platform::RunLoop::assertMainThread();
  // Asked once per call, so the check and the use concern the same user even if the login changes
  // later.
  const auto user = user_();
  return platform::Seconds(user.session ? user.session->connectionTimeout() : kDefaultRequestTimeout);
}

std::optional<std::string> AppBrenvoldApiDependencies::primaryServerUrl() const {
  platform::RunLoop::assertMainThread();
  const auto user = user_();
  return user.session ? user.session->serverUrl() : std::nullopt;
}

void AppBrenvoldApiDependencies::prepare(platform::URLRequest& urlRequest) const {
  platform::RunLoop::assertMainThread();
  const auto user = user_();
  if (user.newer) user.newer->addDeviceHeaders(urlRequest);
  if (user.session) user.session->prepareUrlRequest(urlRequest);
}

std::shared_ptr<platform::URLSession> AppBrenvoldApiDependencies::urlSession() const {
  platform::RunLoop::assertMainThread();
  const auto user = user_();
  return user.newer ? user.newer->sessionCreatingIfNeeded() : nullptr;
}

std::optional<std::string> AppBrenvoldApiDependencies::fallbackServerUrl() const {
  // Comes from the settings and not from the user, so it can be answered before any login.
  return settings_ ? settings_->managedServerUrl() : std::nullopt;
}

bool isLocalhost(const platform::URL& url) {
  const auto& host = url.host();
  return host && (*host == "localhost" || *host == "127.0.0.1");
}

}  // namespace brenvold
