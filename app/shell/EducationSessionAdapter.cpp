// SPDX-License-Identifier: Apache-2.0
#include "app/shell/EducationSessionAdapter.h"

#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/UserSession.h"
#include "kit/accounts/UserInfoWrapper.h"

namespace brenvold {
namespace {

// Gives education code a view of one user's session without keeping that session alive. Questions
// about the user, the authorization and the application list go through present() at each call, so
// no answer is cached across a logout. Once the token is no longer current they turn to nullopt,
// false, null or an empty span, and adding a version does nothing. The token and the iTunes search
// do not depend on the user still being there.
class UserEducationSession final : public EducationSessionPort {
 public:
  // The user must not be null: its token is read here, while the strong reference is still at
  // hand.
  UserEducationSession(const std::shared_ptr<UserSession>& user, std::optional<std::string> lookupBase)
      : user_(user), token_(user->token()), lookupBase_(std::move(lookupBase)) {}

  UserLifetime::Token sessionToken() const override { return token_; }
  std::optional<std::string> currentUserUuid() const override {
    const auto user = present();
    return user ? user->currentUserUuid() : std::nullopt;
  }
  bool hasFeature(brenvoldkit::UserInfoWrapper::ServerFeature feature) const override {
    const auto authorization = currentAuthorization();
    return authorization && authorization->hasFeature(feature);
  }
  std::shared_ptr<AppVersionModel> applicationForAppUuid(const std::string& appUuid) const override {
    const auto list = applicationList();
    return list ? list->applicationForAppUuid(appUuid) : nullptr;
  }
  void addAppVersion(std::shared_ptr<AppVersionModel> version) override {
    if (const auto list = applicationList()) list->apps().addAppVersion(version);
  }
  brenvoldkit::ItunesSearchApi itunesSearchApi() const override {
    return lookupBase_ ? brenvoldkit::ItunesSearchApi(*lookupBase_) : brenvoldkit::ItunesSearchApi();
  }
  // The span owns nothing and the local reference to the user ends on return, so use it before the
  // session goes or its courses change. Empty means either no courses or no user.
  std::span<const brenvoldkit::Course> teacherCourses() const override {
    const auto user = present();
    if (!user) return {};
    return user->newer()->education().teacherCourses;
  }
  // Nullopt means there is no list or the user has left; an empty span means a list without apps.
  std::optional<std::span<const std::shared_ptr<AppVersionModel>>> allAppsSorted() const override {
    const auto list = applicationList();
    if (!list) return std::nullopt;
    return list->apps().allAppsSorted();
  }

 private:
  /// The user, while the user has not left.
  std::shared_ptr<UserSession> present() const { return token_.current() ? user_.lock() : nullptr; }
  std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const {
    const auto user = present();
    return user ? user->newer()->currentAuthorization() : nullptr;
  }
  std::shared_ptr<ApplicationListModel> applicationList() const {
    const auto user = present();
    return user ? user->catalogSession()->applicationList() : nullptr;
  }

  // Weak: the session owns the console that holds this port.
  std::weak_ptr<UserSession> user_;
  UserLifetime::Token token_;
  std::optional<std::string> lookupBase_;
};

}  // namespace

std::shared_ptr<EducationSessionPort> makeEducationSession(const std::shared_ptr<UserSession>& user,
                                                           std::optional<std::string> appStoreLookupUrl) {
  return std::make_shared<UserEducationSession>(user, std::move(appStoreLookupUrl));
}

}  // namespace brenvold
