// SPDX-License-Identifier: Apache-2.0
#include "app/shell/EducationSessionAdapter.h"

#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ShellSession.h"
#include "kit/accounts/UserInfoWrapper.h"

namespace brenvold {
namespace {

class CoordinatorEducationSession : public EducationSessionPort {
 public:
  UserLifetime::Token sessionToken() const override { return ShellSession::shared()->sessionToken(); }
  std::optional<std::string> currentUserUuid() const override {
    const auto authorization = ShellSession::shared()->currentAuthorization();
    return authorization && authorization->user ? authorization->user->uuid : std::nullopt;
  }
  bool hasFeature(brenvoldkit::UserInfoWrapper::ServerFeature feature) const override {
    const auto authorization = ShellSession::shared()->currentAuthorization();
    return authorization && authorization->hasFeature(feature);
  }
  std::shared_ptr<AppVersionModel> applicationForAppUuid(const std::string& appUuid) const override {
    const auto list = ShellSession::shared()->applicationList();
    return list ? list->applicationForAppUuid(appUuid) : nullptr;
  }
  void addAppVersion(std::shared_ptr<AppVersionModel> version) override {
    if (const auto list = ShellSession::shared()->applicationList()) list->apps().addAppVersion(version);
  }
  brenvoldkit::ItunesSearchApi itunesSearchApi() const override {
    return lookupBase_ ? brenvoldkit::ItunesSearchApi(*lookupBase_) : brenvoldkit::ItunesSearchApi();
  }
  std::vector<brenvoldkit::Course> teacherCourses() const override { return ShellSession::shared()->teacherCourses(); }
  std::optional<std::vector<std::shared_ptr<AppVersionModel>>> allAppsSorted() const override {
    const auto list = ShellSession::shared()->applicationList();
    if (!list) return std::nullopt;
    return list->apps().allAppsSorted();
  }

  std::optional<std::string> lookupBase_;
};

}  // namespace

std::shared_ptr<EducationSessionPort> makeEducationSession(std::optional<std::string> appStoreLookupUrl) {
  auto session = std::make_shared<CoordinatorEducationSession>();
  session->lookupBase_ = std::move(appStoreLookupUrl);
  return session;
}

}  // namespace brenvold
