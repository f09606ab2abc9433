// SPDX-License-Identifier: Apache-2.0
#include "app/education/VppAndNativeAppsDataSource.h"

#include <map>

#include "app/education/PostingTo.h"
#include "app/education/TeacherConsole.h"
#include "kit/catalog/AppApi.h"
#include "kit/catalog/VppApi.h"
#include "kit/core/Filters.h"

namespace brenvold {

using brenvoldkit::AppBaseInfo;
using brenvoldkit::Result;
using brenvoldkit::VppLicenseBaseInfo;

namespace {

using BaseInfos = Result<std::vector<AppBaseInfo>>;
using Licenses = Result<std::vector<VppLicenseBaseInfo>>;

// What the two requests answered; each is written before its request leaves the group.
struct Answers {
  // Loads app base infos and licences side by side and joins them into selectable rows. load()
  // enters the dispatch group once for each side; an answer is stored in the shared Answers before
  // its leave, and the group's notification then runs on the main queue, where it reports one
  // error or hands over the merged rows. Both optionals are therefore filled by the time the
  // notification dereferences them.
  std::optional<BaseInfos> baseInfos;
  std::optional<Licenses> licenses;
};

std::shared_ptr<brenvoldkit::Filter> releasedAppsFilter() {
  using brenvoldkit::Filters;
  return Filters::and_({Filters::whereField("type")->isIn({"NATIVE", "PUBLIC"}),
                        Filters::whereField("versions.platforms")->isIn({"IOS"}),
                        Filters::whereField("versions.releaseStatus")->isIn({"RELEASE"})});
}

std::vector<SelectableAppInfo> merged(const std::vector<AppBaseInfo>& baseInfos,
                                      const std::vector<VppLicenseBaseInfo>& licenses) {
  std::map<std::string, VppLicenseBaseInfo> byApp;
  for (const auto& license : licenses) {
    // A licence that names no app is skipped, and a later licence for the same app replaces an
    // earlier one, so an app has at most one here.
    if (license.appUuid) byApp.insert_or_assign(*license.appUuid, license);
  }
  std::vector<SelectableAppInfo> rows;
  // The base infos decide the rows and their order: an app without a licence is still listed, with
  // nullopt, while a licence whose app is not among them adds no row.
  for (const auto& info : baseInfos) {
    const auto license = byApp.find(info.uuid.value_or(""));
    rows.push_back(SelectableAppInfo::fromBaseInfo(
        info, license != byApp.end() ? std::optional<VppLicenseBaseInfo>(license->second) : std::nullopt));
  }
  return rows;
}

}  // namespace

void VppAndNativeAppsDataSource::load() {
  setLoading(true);
  auto answers = std::make_shared<Answers>();
  auto group = dispatchGroup_;

  // Entered before the request starts, so that even an immediate answer finds the group entered
  // when it leaves.
  group->enter();
  brenvoldkit::AppApi::getAppsBaseInfo(releasedAppsFilter(), brenvoldkit::BrenvoldApi::currentLocale(),
                                       [answers, group](BaseInfos result) {
                                         answers->baseInfos = std::move(result);
                                         group->leave();
                                       });

  group->enter();
  // Both branches below end in this callback, also when there is no token to ask with; otherwise
  // the group would stay entered and the load would not end.
  auto storeLicenses = [answers, group](Licenses result) {
    answers->licenses = std::move(result);
    group->leave();
  };
  const auto& session = console().session();
  if (session && session->hasFeature(brenvoldkit::UserInfoWrapper::ServerFeature::multipleVppTokens)) {
    brenvoldkit::VppApi::getAllVppLicenseBaseInfos(storeLicenses);
  } else {
    brenvoldkit::VppApi::getVppTokens(
        nullptr, [storeLicenses, user = user()](Result<std::vector<brenvoldkit::VppToken>> tokens) {
          // A failed token answer and an empty token list both give an empty token, so they end
          // below as no licences and not as a failed load.
          const std::string token = tokens && !tokens.value().empty() ? tokens.value().front().uuid.value_or("") : "";
          // No token: no licences, and no request with an empty path segment. Nor is any sent for a
          // teacher who left; the load ends, and its end does nothing for her.
          if (token.empty() || !user.current()) return storeLicenses(std::vector<VppLicenseBaseInfo>{});
          brenvoldkit::VppApi::getVppLicenseBaseInfos(token, nullptr, storeLicenses);
        });
  }

  group->notify(
      console().mainQueue(),
      forUser(user(), std::static_pointer_cast<VppAndNativeAppsDataSource>(shared_from_this()),
              [answers](VppAndNativeAppsDataSource& source) {
                // The star unwraps the optional, so the test is whether the request succeeded, not
                // whether it answered.
                if (!*answers->baseInfos) {
                  return source.loadFailed(std::make_shared<brenvoldkit::ApiError>(answers->baseInfos->error()));
                }
                if (!*answers->licenses) {
                  return source.loadFailed(std::make_shared<brenvoldkit::ApiError>(answers->licenses->error()));
                }
                source.loaded(merged(answers->baseInfos->value(), answers->licenses->value()));
              }));
}

}  // namespace brenvold
