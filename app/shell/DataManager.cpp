// SPDX-License-Identifier: Apache-2.0
#include "app/shell/DataManager.h"

#include "app/shell/LoadUnboundedDeviceHandler.h"
#include "app/shell/ModernDataManager.h"
#include "app/shell/RegisterPushDeviceWithInstalledAppsHandler.h"
#include "app/shell/ServerSettingsModel.h"
#include "app/shell/UserModel.h"
#include "kit/core/BrenvoldApi.h"

namespace brenvold {

// Answers the DataManager interface with no session behind it: most questions get one fixed value
// (false, null, nullopt or empty), and commands return without effect. These bodies keep none of
// their arguments, so a value set earlier does not show in a later answer and no order of calls is
// needed. Three methods pass the call on instead: modern() to ModernDataManager,
// prepareUrlRequest() and createLoginObject() to OlderClientSession. The shared instance is null,
// so callers must test the pointer before using it.
std::shared_ptr<DataManager> DataManager::instance() { return nullptr; }
// The manager is taken by value and let go on return, so a caller that moves in its last reference
// loses the object here. The result is null, and instance() gives null before and after.
std::shared_ptr<DataManager> DataManager::setInstanceForTesting(std::shared_ptr<DataManager> manager) {
  (void)manager;
  return nullptr;
}
DataManager::DataManager() = default;
DataManager::~DataManager() = default;
void DataManager::install() {}
void DataManager::uninstall() {}
void DataManager::reinit() {}
bool DataManager::isLoggedIn() const { return false; }
std::optional<std::string> DataManager::serverUrl() const { return std::nullopt; }
std::string DataManager::loginErrorMessage() const { return {}; }
double DataManager::connectionTimeout() const { return kDefaultConnectionTimeout; }
CatalogSession::Date DataManager::currentDate() const { return {}; }
std::shared_ptr<ModernDataManager> DataManager::modern() const { return ModernDataManager::instance(); }
std::optional<DataManager::Cookies> DataManager::loginCookies() const { return std::nullopt; }
void DataManager::reloadControllerAnimated(bool) {}
void DataManager::releaseAllHandler(bool) {}
bool DataManager::loginManagedWithLoginDelegate(std::shared_ptr<LoginHandlerDelegate>) { return false; }
// The delegate is dropped without being called, so the false result is all a caller learns;
// nothing may wait for the delegate to report.
bool DataManager::loginWithUser(const std::optional<std::string>&, const std::optional<std::string>&,
                                const std::optional<std::string>&, std::shared_ptr<LoginHandlerDelegate>,
                                const std::optional<std::string>&, std::optional<std::int64_t>) {
  return false;
}
void DataManager::loginWithSingleSignOnWithRequest(const std::shared_ptr<SingleSignOnRequest>&,
                                                   std::shared_ptr<LoginHandlerDelegate>) {}
void DataManager::singleSingOnLoginSuccededOnServer(const std::string&, const Cookies&) {}
void DataManager::loginSucceded() {}
void DataManager::loginFailedWithResponse(std::shared_ptr<URLConnection>) {}
void DataManager::settingsLoaded(std::shared_ptr<ServerSettingsModel>) {}
void DataManager::userLoaded(std::shared_ptr<UserModel>) {}
void DataManager::loadTeacherCourses() {}
void DataManager::loadReviewWorkflow() {}
void DataManager::reviewWorkflowLoaded(const std::shared_ptr<ReviewWorkflowModel>&) {}
void DataManager::applicationListLoaded(const std::shared_ptr<ApplicationListModel>&) {}
// Naming the class binds the call to OlderClientSession's own version; a plain
// prepareUrlRequest(request) would find this method again and recurse without end.
void DataManager::prepareUrlRequest(platform::URLRequest& request) const { OlderClientSession::prepareUrlRequest(request); }
// The one true among the bool results here: neither the connection nor the flag is looked at, so a
// caller that branches on it takes the accepting path.
bool DataManager::checkResponse(const URLConnection&, bool) { return true; }
void DataManager::logout() {}
void DataManager::onLogout(const platform::Notification&) {}
void DataManager::savePassword(const std::optional<std::string>&, const std::optional<std::string>&,
                               const std::optional<std::string>&) {}
void DataManager::savePasswordOfSharedUser(const std::optional<std::string>&, const std::optional<std::string>&) {}
void DataManager::clearPasswordOfLastSharedUserIfNotCurrent() {}
void DataManager::clearPasswordOfLastSharedUser() {}
bool DataManager::reloadAppsAndInstalledApps() { return false; }
bool DataManager::isApplicationListReloading() const { return false; }
void DataManager::refreshApplicationList() {}
bool DataManager::applicationListShouldBeReloaded() const { return false; }
// -1 lies below any real age: a test such as age > 60 is false, but age < 60 is true, so a caller
// must rule out negative values before taking the list as fresh.
std::int64_t DataManager::applicationListAgeInMinutes() const { return -1; }
bool DataManager::installApp(const std::shared_ptr<AppVersionModel>&) { return false; }
void DataManager::installApplications(const Versions&) {}
void DataManager::checkAppsForInstall() {}
void DataManager::installNativeApplications() {}
bool DataManager::isInstallingApp(const AppVersionModel&) const { return false; }
void DataManager::markInstallingApp(const std::shared_ptr<AppVersionModel>&, bool) {}
// The redirect's response is not looked at. Returning the by-value parameter moves it into the
// optional, so the result holds a request each time and is never nullopt.
std::optional<platform::URLRequest> DataManager::willSendRequest(URLConnection&, platform::URLRequest request,
                                                                 const platform::HTTPURLResponse&) {
  return request;
}
void DataManager::didReceiveResponse(URLConnection&, const platform::HTTPURLResponse&) {}
void DataManager::connectionDidFinishLoading(URLConnection&) {}
void DataManager::didFailWithError(URLConnection&, const platform::NetworkError&) {}
void DataManager::resetComplianceViolations() {}
// The completion is destroyed uncalled and no model comes back, so a caller must take the null
// result itself as the end of the request.
std::shared_ptr<ComplianceViolationsModel> DataManager::loadComplianceViolations(ComplianceCompletion) { return nullptr; }
bool DataManager::requestPublicApplications(const std::optional<std::string>&) { return false; }
bool DataManager::arePublicApplicationsRequested() const { return false; }
void DataManager::requestedPublicApplicationsLoaded(const std::optional<std::vector<std::shared_ptr<PublicAppModel>>>&) {}
bool DataManager::loadReviewWorkflowNextStepForAppUuid(const std::string&, const std::string&) { return false; }
void DataManager::reviewWorkflowStepLoaded(const std::shared_ptr<const ReviewWorkflowStepModel>&, const std::string&,
                                           const std::string&) {}
bool DataManager::loadPermissions(std::shared_ptr<PermissionList>, const std::shared_ptr<AppVersionModel>&) { return false; }
void DataManager::permissionsLoaded(const std::optional<PermissionList>&, const std::string&, const std::string&) {}
std::optional<std::string> DataManager::localizedErrorMessageForCode(const std::string&) const { return std::nullopt; }
void DataManager::registerAPN() {}
void DataManager::setApnToken(const std::optional<std::string>&) {}
void DataManager::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>&) {}
void DataManager::didFailToRegisterForRemoteNotificationsWithError(const std::string&) {}
void DataManager::didReceiveRemoteNotification(const nlohmann::json&) {}
// The payload is not read, so a missing key or a value of another type cannot throw from here.
std::string DataManager::notificationMessage(const nlohmann::json&) { return {}; }
void DataManager::applicationDidBecomeActive() {}
void DataManager::applicationWillEnterForeground() {}
void DataManager::checkSharedDeviceLoginNeeded() {}
void DataManager::updateDevice() {}
void DataManager::deviceRefresh() {}
// Nullopt means the setting is unknown, which differs from the plain false of useCategories(): a
// caller using value_or(true) gets true from this one and false from the other.
std::optional<bool> DataManager::serverSettingsUseCategories() const { return std::nullopt; }
std::optional<bool> DataManager::versionHasExtendedPushSubscription() const { return std::nullopt; }
void DataManager::validateActionTypes() {}
// Nullopt stands for no list at all, not for a list without entries, so it must be tested before
// use. versionsOfApp() has no such distinction: its empty vector can be looped over directly.
std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> DataManager::allAppVersionsSorted() const {
  return std::nullopt;
}
std::vector<std::shared_ptr<CatalogueVersion>> DataManager::versionsOfApp(const std::string&) const { return {}; }
bool DataManager::reviewWorkflowActive() const { return false; }
// The predicate is not called, which gives the same answer as asking it of an empty list; it must
// not be relied on for side effects.
bool DataManager::anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>&) const { return false; }
void DataManager::resetDeviceAndReturnToLogin() {}
bool DataManager::isLoggedInManaged() const { return false; }
bool DataManager::isShared() const { return false; }
bool DataManager::needsSharedDeviceLogin() const { return false; }
bool DataManager::isEnrolled() const { return false; }
void DataManager::logoutModernSession() {}
void DataManager::initCurrentAuthorizationLoadedWithData(const platform::Data&) {}
// User, password and terms type share one type, so swapping two of them would still compile: keep
// their order as it is. The class name in the call keeps it from calling itself.
brenvoldkit::LoginObject DataManager::createLoginObject(const std::optional<std::string>& user,
                                                        const std::optional<std::string>& password,
                                                        const std::optional<std::string>& termsType,
                                                        std::optional<std::int64_t> termsVersion) const {
  return OlderClientSession::createLoginObject(user, password, termsType, termsVersion);
}
std::optional<std::string> DataManager::currentUserUuid() const { return std::nullopt; }
std::shared_ptr<const CatalogUserRights> DataManager::userRights() const { return nullptr; }
bool DataManager::useCategories() const { return false; }
bool DataManager::webLinkAddToHomeScreenAsDefault() const { return false; }
// Agrees with the two answers that follow: no installed version is detected, and none is newer
// than the given one. Change them together, or callers see an app both installed and absent.
std::int64_t DataManager::detectInstallationStatus(const AppVersionModel&) const { return kNotInstalled; }
std::optional<InstalledVersionDetection> DataManager::detectInstalledVersionForApp(const AppVersionModel&) const {
  return std::nullopt;
}
bool DataManager::checkInstalledOrSubscribedVersionIsNewerThan(const AppVersionModel&) const { return false; }
bool DataManager::isSubscribedToAppWithUuid(const std::optional<std::string>&) const { return false; }
bool DataManager::isVersionOfThisApp(const AppVersionModel&) const { return false; }
bool DataManager::isDeviceEnrolled() const { return false; }
std::optional<std::string> DataManager::managedDeviceUuid() const { return std::nullopt; }
std::optional<std::int64_t> DataManager::publicAppActionType(const std::string&) const { return std::nullopt; }
// The type is not stored: after setActionType(2, "a"), publicAppActionType("a") still gives
// nullopt.
void DataManager::setActionType(std::int64_t, const std::string&) {}
bool DataManager::canOpenURL(const std::string&) const { return false; }
bool DataManager::openURL(const std::string&) { return false; }
void DataManager::showNotificationWithMessage(const std::string&) {}
void DataManager::showErrorAlert(const std::string&, const std::string&) {}

}  // namespace brenvold
