// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/AppApi.h"

#include "platform/foundation/PercentEncoding.h"

namespace brenvoldkit {
namespace {

// Forwards each catalogue call to a BrenvoldApi helper, which takes over the completion by move
// and reports the result through it. The single-app read and the delete by uuid share appPath,
// whose encoding keeps a uuid within one path segment ("a/b" gives "/apps/a%2Fb"), while update
// passes the endpoint and the uuid separately. The calls that take an existing app check its uuid
// before anything is sent.
std::string appPath(const std::string& uuid) {
  return std::string(AppApi::kAppsEndpoint) + "/" + platform::percentEncodePathSegment(uuid);
}

}  // namespace

void AppApi::getApps(const std::shared_ptr<Filter>& filter, Completion<std::vector<BrenvoldApp>> completion) {
  BrenvoldApi::getResults<BrenvoldApp>(kAppsEndpoint, filter, std::nullopt, std::move(completion));
}

void AppApi::get(const std::string& appUuid, Completion<BrenvoldApp> completion) {
  BrenvoldApi::getResultFromEndpoint<BrenvoldApp>(appPath(appUuid), std::move(completion));
}

void AppApi::create(const BrenvoldApp& app, Completion<BrenvoldApp> completion) {
  BrenvoldApi::postToEndpoint<BrenvoldApp>(app, kAppsEndpoint, std::move(completion));
}

void AppApi::update(const BrenvoldApp& app, Completion<BrenvoldApp> completion) {
  // The return keeps the completion from being used twice and guards `*app.uuid` below. Only a
  // missing uuid is caught here; a present but empty one passes.
  if (!app.uuid) return completion(Result<BrenvoldApp>::failure(ApiError::updateWithoutUuid()));
  BrenvoldApi::putToEndpoint<BrenvoldApp>(app, kAppsEndpoint, *app.uuid, std::move(completion));
}

void AppApi::delete_(const BrenvoldApp& app, Completion<std::string> completion) {
  if (!app.uuid) return completion(Result<std::string>::failure(ApiError::updateWithoutUuid()));
  // The dereferenced uuid is a string, so this picks the overload below and does not recurse.
  delete_(*app.uuid, std::move(completion));
}

void AppApi::delete_(const std::string& appUuid, Completion<std::string> completion) {
  BrenvoldApi::deleteAtEndpoint(appPath(appUuid), std::move(completion));
}

void AppApi::getAppsBaseInfo(const std::shared_ptr<Filter>& filter, const std::optional<std::string>& locale,
                             Completion<std::vector<AppBaseInfo>> completion) {
  BrenvoldApi::getResults<AppBaseInfo>(kBaseInfoEndpoint, filter, locale, std::move(completion));
}

void AppApi::getIosSystemApps(Completion<std::vector<IosSystemAppItem>> completion) {
  BrenvoldApi::getResults<IosSystemAppItem>(kSystemAppsEndpoint, nullptr, std::nullopt, std::move(completion));
}

}  // namespace brenvoldkit
