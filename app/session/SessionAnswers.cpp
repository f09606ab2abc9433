// SPDX-License-Identifier: Apache-2.0
#include "app/session/SessionAnswers.h"

#include "app/config/Configuration.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/olderclient/UserModel.h"
#include "app/session/AppSettings.h"
#include "app/session/ApplicationDelegate.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ModernDataManager.h"
#include "app/session/PushRouter.h"
#include "app/session/SessionModels.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

// Forwards the questions of the older client and the newer session to the part that holds the
// answer: login chain, models, push router, newer session or settings. No answer is cached here,
// so models dropped by SessionModels::clear() are missing from the next one. Where a model may not
// be loaded yet, the answer is none, false or empty.
SessionAnswers::SessionAnswers(const LoginChain::Owner& owner, std::shared_ptr<LoginChain> chain,
                               std::shared_ptr<const SessionModels> models, std::shared_ptr<const PushRouter> push,
                               std::shared_ptr<ModernDataManager> newer, std::shared_ptr<AppSettings> settings,
                               std::function<void()> installsConfirmed)
    : owner_(owner),
      chain_(std::move(chain)),
      models_(std::move(models)),
      push_(std::move(push)),
      newer_(std::move(newer)),
      settings_(std::move(settings)),
      installsConfirmed_(std::move(installsConfirmed)) {}

// The configuration is read through the owner on each call because it can be absent; without one
// the default applies.
double SessionAnswers::connectionTimeout() const {
  const auto& configuration = owner_.configuration();
  return configuration ? configuration->connectionTimeout() : kDefaultConnectionTimeout;
}

std::optional<std::string> SessionAnswers::serverUrl() const { return chain_->serverUrl(); }

void SessionAnswers::prepareUrlRequest(platform::URLRequest& request) const {
  // The device headers go only to the enrolment and session servers (same origin, path prefix).
  newer_->addDeviceHeaders(request);
  // This runs for every request, with no condition on its target, unlike the device headers.
  URLRequestUserAgent::setDefaultUserAgent(request);
}

// --- The newer session's questions -------------------------------------------------------------

std::optional<bool> SessionAnswers::serverSettingsUseCategories() const {
  platform::RunLoop::assertMainThread();
  const auto& settings = models_->serverSettings();
  // None means no settings are held, which is not the same as categories switched off;
  // SessionModels::useCategories() gives false for both.
  return settings ? std::optional<bool>(settings->useCategories()) : std::nullopt;
}

std::optional<bool> SessionAnswers::versionHasExtendedPushSubscription() const {
  platform::RunLoop::assertMainThread();
  const auto& user = models_->userModel();
  // None without a user model, for example after dropLoginModels(), so the caller can tell an
  // unknown server version from one lacking the feature.
  return user ? std::optional<bool>(user->versionHasExtendedPushSubscription()) : std::nullopt;
}

// Only the presence of a list counts: a loaded list without apps also gives true.
bool SessionAnswers::hasApplicationList() const { return models_->applicationList() != nullptr; }

void SessionAnswers::validateActionTypes() {
  platform::RunLoop::assertMainThread();
  if (const auto& list = models_->applicationList()) list->validateActionTypes();
}

void SessionAnswers::installedAppsConfirmed() {
  platform::RunLoop::assertMainThread();
  // Called without a test, so the constructor needs a non-empty function; an empty std::function
  // would throw std::bad_function_call.
  installsConfirmed_();
}

std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> SessionAnswers::allAppVersionsSorted() const {
  return models_->allAppVersionsSorted();
}

// An unknown app and a missing list both give an empty vector, whereas allAppVersionsSorted()
// returns none when there is no list.
std::vector<std::shared_ptr<CatalogueVersion>> SessionAnswers::versionsOfApp(const std::string& appUuid) const {
  return models_->versionsOfApp(appUuid);
}

// --- The older client's questions --------------------------------------------------------------

bool SessionAnswers::checkResponse(const URLConnection& connection, bool logout) {
  return chain_->checkResponse(connection, logout);
}

std::optional<std::string> SessionAnswers::apnToken() const { return push_->apnToken(); }

// Returned by value, so the caller's share keeps the settings alive even if the models drop them
// meanwhile.
std::shared_ptr<ServerSettingsModel> SessionAnswers::serverSettings() const { return models_->serverSettings(); }

bool SessionAnswers::reviewWorkflowActive() const { return models_->reviewWorkflowActive(); }

bool SessionAnswers::anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>& test) const {
  return models_->anyListedVersion(test);
}

void SessionAnswers::resetDeviceAndReturnToLogin() {
  platform::RunLoop::assertMainThread();
  // Set before the reload, so that code run by the reload already finds the flag. It stays set
  // when there is no delegate and no reload follows.
  settings_->setResetContent(true);
  if (auto* delegate = appDelegate()) delegate->reloadControllerAnimated(true);
}

bool SessionAnswers::isLoggedInManaged() const { return newer_->isLoggedInManaged(); }
bool SessionAnswers::isShared() const { return newer_->isShared(); }
bool SessionAnswers::needsSharedDeviceLogin() const { return newer_->needsSharedDeviceLogin(); }
bool SessionAnswers::isEnrolled() const { return newer_->isEnrolled(); }
void SessionAnswers::logoutModernSession() { newer_->logout(); }

void SessionAnswers::initCurrentAuthorizationLoadedWithData(const platform::Data& data) {
  platform::RunLoop::assertMainThread();
  newer_->initCurrentAuthorizationLoadedWithData(data);
}

brenvoldkit::LoginObject SessionAnswers::createLoginObject(const std::optional<std::string>& user,
                                                           const std::optional<std::string>& password,
                                                           const std::optional<std::string>& termsType,
                                                           std::optional<std::int64_t> termsVersion) const {
  platform::RunLoop::assertMainThread();
  return newer_->createLoginObjectForUser(user, password, termsType, termsVersion);
}

std::optional<std::string> SessionAnswers::currentUserUuid() const {
  platform::RunLoop::assertMainThread();
  const auto& authorization = newer_->currentAuthorization();
  // None without an authorization or without a user in it; otherwise the uuid as stored, which can
  // itself be none.
  return authorization && authorization->user ? authorization->user->uuid : std::nullopt;
}

}  // namespace brenvold
