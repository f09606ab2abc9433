// SPDX-License-Identifier: Apache-2.0
#include "app/session/LoadPermissionsHandler.h"

#include <map>
#include <memory_resource>
#include <string_view>
#include <unordered_map>

#include "app/olderclient/URLRequestUserAgent.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {

namespace {

/// Of the merged road's answer: the name of each group with a uuid, a later element of a uuid
/// naming it last.
struct PermissionGroupNames {
  std::map<std::string, std::optional<std::string>> byUuid;

  void add(OlderObject<PermissionRecord>&& group) {
    if (auto uuid = olderValue(std::move(group.record.uuid))) byUuid[*uuid] = olderValue(std::move(group.record.name));
  }
};

struct PermissionGroupNamesAnswer {
  std::optional<OlderEach<OlderObject<PermissionRecord>, PermissionGroupNames>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

struct PermissionGroupElement {
  std::optional<OlderObject<PermissionRecord>> userGroupInfo;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("userGroupInfo", r.userGroupInfo);
  }
};

/// Of the split road's answers: each element's group.
struct PermissionGroups {
  PermissionList list;

  void add(OlderObject<PermissionGroupElement>&& element) {
    list.push_back(PermissionModel::initWithRecord(olderRecord(std::move(element.record.userGroupInfo))));
  }
};

struct PermissionGroupsAnswer {
  std::optional<OlderEach<OlderObject<PermissionGroupElement>, PermissionGroups>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

/// Of the split road's target answer: its elements as read, at the list's count. Most name groups
/// that the current list has, which need no model of their own.
struct TargetGroupsAnswer {
  std::optional<OlderList<OlderObject<PermissionGroupElement>>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

/// None for an answer that is empty or no JSON.
std::optional<PermissionList> groupsOf(const std::optional<std::string_view>& text) {
  auto answer = text ? decodeOlderAnswer<PermissionGroupsAnswer>(*text) : std::nullopt;
  if (!answer) return std::nullopt;
  return olderValue(std::move(answer->results)).list;
}

/// Marks the groups of `current` that `target` lacks as removed, and appends those of `target`
/// that `current` lacks as added, in the target's order: through an index of the current uuids,
/// so that the work follows the two lists' lengths. A group without uuid is in neither.
void joinTarget(PermissionList& current, std::vector<OlderObject<PermissionGroupElement>>&& target) {
  // Whether the target names the uuid; the keys view the current groups' uuids. The entries come
  // from one arena, in large blocks, and go with it.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_map<std::string_view, bool> named(&arena);
  named.reserve(current.size());
  for (const auto& p : current) {
    if (p->uuid()) named.try_emplace(*p->uuid(), false);
  }
  const auto currentCount = current.size();
  for (auto& element : target) {
    auto group = olderRecord(std::move(element.record.userGroupInfo));
    const auto& uuid = group.uuid;
    if (uuid && uuid->value) {
      if (const auto it = named.find(*uuid->value); it != named.end()) {
        it->second = true;
        continue;
      }
    }
    auto added = PermissionModel::initWithRecord(std::move(group));
    added->setChangeType(PermissionModel::kAdded);
    current.push_back(std::move(added));
  }
  for (std::size_t at = 0; at < currentCount; ++at) {
    const auto& p = current[at];
    const auto it = p->uuid() ? named.find(*p->uuid()) : named.end();
    if (it == named.end() || !it->second) p->setChangeType(PermissionModel::kRemoved);
  }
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
  const auto text = connection.responseText();
  switch (phase_) {
    case Phase::merged: {
      // Without an answer the groups stay unnamed.
      auto answer = text ? decodeOlderAnswer<PermissionGroupNamesAnswer>(*text) : std::nullopt;
      dropConnection();
      if (answer) {
        // Each uuid names the first group of the list that has it.
        std::unordered_map<std::string_view, PermissionModel*> firstWith;
        firstWith.reserve(permissions_->size());
        for (const auto& p : *permissions_) {
          if (p && p->uuid()) firstWith.try_emplace(*p->uuid(), p.get());
        }
        for (auto& [uuid, name] : olderValue(std::move(answer->results)).byUuid) {
          if (const auto it = firstWith.find(uuid); it != firstWith.end()) it->second->setName(std::move(name));
        }
      }
      return finish(*permissions_);
    }
    case Phase::splitCurrent: {
      auto current = groupsOf(text);
      dropConnection();
      if (!current) return finish(std::nullopt);
      permissions_ = std::make_shared<PermissionList>(std::move(*current));
      phase_ = Phase::splitTarget;
      if (!get(targetState_)) finish(std::nullopt);
      return;
    }
    case Phase::splitTarget: {
      auto answer = text ? decodeOlderAnswer<TargetGroupsAnswer>(*text) : std::nullopt;
      // The text is read no more: its room goes to the join.
      connection.takeResponseData();
      dropConnection();
      if (answer) {
        auto target = answer->results ? std::move(answer->results->elements) : decltype(answer->results->elements){};
        joinTarget(*permissions_, std::move(target));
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
