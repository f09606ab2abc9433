// SPDX-License-Identifier: Apache-2.0
#include "app/session/LoadPermissionsHandler.h"

#include <algorithm>

#include "app/olderclient/URLRequestUserAgent.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "app/support/JsonHelper.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {

namespace {

bool contains(const PermissionList& list, const std::optional<std::string>& uuid) {
  return uuid && std::any_of(list.begin(), list.end(), [&](const auto& p) { return p && p->uuid() == uuid; });
}

PermissionList groupsOf(const nlohmann::json& answer) {
  PermissionList list;
  const auto results = JsonHelper::getArrayFromJson(answer, "results");
  if (!results) return list;
  for (const auto& element : *results) {
    list.push_back(
        PermissionModel::initWithJson(JsonHelper::getDictionaryFromJson(element, "userGroupInfo").value_or(nullptr)));
  }
  return list;
}

}  // namespace

bool LoadPermissionsHandler::shouldSplitPermissions() const {
  const auto session = catalog_.lock();
  const auto user = session ? session->userRights() : nullptr;
  return user && user->versionHasSplitPermissions();
}

bool LoadPermissionsHandler::loadAclPermissions(std::weak_ptr<LoadPermissionsDelegate> delegate,
                                                std::shared_ptr<PermissionList> permissions,
                                                const std::shared_ptr<AppVersionModel>& application) {
  if (isBusy()) return false;
  delegate_ = std::move(delegate);
  versionUuid_ = application && application->uuid() ? *application->uuid() : "";
  uuid_ = application ? application->appUuid() : std::nullopt;
  if (shouldSplitPermissions()) return application && loadWithSplitPermissions(*application);
  return loadWithMergedPermissions(std::move(permissions));
}

bool LoadPermissionsHandler::loadWithMergedPermissions(std::shared_ptr<PermissionList> permissions) {
  permissions_ = permissions ? std::move(permissions) : std::make_shared<PermissionList>();
  phase_ = Phase::merged;
  nlohmann::json uuids = nlohmann::json::array();
  for (const auto& p : *permissions_) {
    if (p && p->uuid()) uuids.push_back(*p->uuid());
  }
  std::erase_if(*permissions_, [](const auto& p) { return !p || !p->uuid(); });
  auto request = apiRequest("/usergroup");
  if (!request) return false;
  URLRequestUserAgent::setJsonBody(*request, nlohmann::json{{"values", uuids}}, "POST");
  return connectionWithRequest(*request) != nullptr;
}

bool LoadPermissionsHandler::loadWithSplitPermissions(const AppVersionModel& application) {
  permissions_.reset();
  targetState_ = application.splitPermissionNextStep();
  phase_ = Phase::splitCurrent;
  return get(application.releaseStatus());
}

bool LoadPermissionsHandler::get(const std::optional<std::string>& releaseState) {
  const auto request = apiRequest("/apps/" + platform::percentEncodePathSegment(uuid_.value_or("")) + "/permissions/" +
                                  platform::percentEncodePathSegment(releaseState.value_or("")));
  return request && connectionWithRequest(*request) != nullptr;
}

void LoadPermissionsHandler::connectionDidFinishLoading(URLConnection& connection) {
  if (!answerSucceeded(connection)) {
    OlderRequestLog::failure(connection);
    dropConnection();
    return finish(std::nullopt);
  }
  OlderRequestLog::success(connection);
  const auto json = connection.responseJson();
  dropConnection();
  if (!json) return finish(permissions_ ? std::optional<PermissionList>(*permissions_) : std::nullopt);
  switch (phase_) {
    case Phase::merged:
      if (const auto results = JsonHelper::getArrayFromJson(*json, "results")) {
        for (const auto& element : *results) {
          const auto named = PermissionModel::initWithJson(element);
          const auto it = std::find_if(permissions_->begin(), permissions_->end(),
                                       [&](const auto& p) { return named->uuid() && p->uuid() == named->uuid(); });
          if (it != permissions_->end()) (*it)->setName(named->name());
        }
      }
      return finish(*permissions_);
    case Phase::splitCurrent:
      permissions_ = std::make_shared<PermissionList>(groupsOf(*json));
      phase_ = Phase::splitTarget;
      if (!get(targetState_)) finish(std::nullopt);
      return;
    case Phase::splitTarget: {
      const auto target = groupsOf(*json);
      const PermissionList current = *permissions_;
      for (const auto& p : target) {
        if (contains(current, p->uuid())) continue;
        p->setChangeType(PermissionModel::kAdded);
        permissions_->push_back(p);
      }
      for (const auto& p : current) {
        if (!contains(target, p->uuid())) p->setChangeType(PermissionModel::kRemoved);
      }
      return finish(*permissions_);
    }
  }
}

void LoadPermissionsHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  dropConnection();
  finish(std::nullopt);
}

void LoadPermissionsHandler::finish(const std::optional<PermissionList>& result) {
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->permissionsLoaded(result, uuid_.value_or(""), versionUuid_);
}

}  // namespace brenvold
