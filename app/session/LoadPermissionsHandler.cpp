// SPDX-License-Identifier: Apache-2.0
#include "app/session/LoadPermissionsHandler.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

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

/// Of the split road's answers: each element's group. The models are made in blocks, each block
/// twice the last up to a bound, and a block lives while one of its models does: a long list costs
/// an allocation per block, not one per group.
struct PermissionGroups {
  static constexpr std::size_t kFirstBlock = 16;
  static constexpr std::size_t kLargestBlock = 4096;

  PermissionList list;
  std::shared_ptr<std::vector<PermissionModel>> block;

  void add(OlderObject<PermissionGroupElement>&& element) {
    if (!block || block->size() == block->capacity()) {
      const std::size_t size = block ? std::min(block->capacity() * 2, kLargestBlock) : kFirstBlock;
      block = std::make_shared<std::vector<PermissionModel>>();
      block->reserve(size);
    }
    block->emplace_back(olderRecord(std::move(element.record.userGroupInfo)));
    list.emplace_back(block, &block->back());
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

/// Each uuid of a list's groups → the place of the first group with it, found in constant time: an
/// open-addressed table in one block, at least twice as large as the list, whose slots hold a place
/// and a part of its uuid's hash (most slots are passed over without reading a group).
class FirstPlaces {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  /// For the groups of `groups`, which is kept and whose groups' uuids do not change meanwhile.
  explicit FirstPlaces(const PermissionList& groups)
      : groups_(groups), slots_(std::bit_ceil(std::max<std::size_t>(2 * groups.size(), 2))) {}

  /// The place of the first group with `uuid` added, `place` where there is none yet.
  std::size_t add(std::string_view uuid, std::size_t place) {
    const auto [slot, tag] = probe(uuid);
    if (slot->place == 0) *slot = {tag, static_cast<std::uint32_t>(place + 1)};
    return slot->place - 1;
  }
  /// The place of the first group with `uuid`, or kNone.
  std::size_t find(std::string_view uuid) {
    const auto [slot, tag] = probe(uuid);
    return slot->place == 0 ? kNone : slot->place - 1;
  }

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t place = 0;  ///< plus one; 0 for a free slot
  };

  /// The slot that holds `uuid`, else the free slot where it goes.
  std::pair<Slot*, std::uint32_t> probe(std::string_view uuid) {
    const std::size_t hash = std::hash<std::string_view>{}(uuid);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      auto& slot = slots_[at];
      if (slot.place == 0 || (slot.tag == tag && *groups_[slot.place - 1]->uuid() == uuid)) return {&slot, tag};
    }
  }

  const PermissionList& groups_;
  std::vector<Slot> slots_;
};

// A list answer's groups are far fewer than a slot's place can count.
static_assert(brenvoldkit::kListAnswer.answerBytes < std::numeric_limits<std::uint32_t>::max());

/// Marks the groups of `current` that `target` lacks as removed, and appends those of `target`
/// that `current` lacks as added, in the target's order: through an index of the current uuids,
/// so that the work follows the two lists' lengths. A group without uuid is in neither.
void joinTarget(PermissionList& current, std::vector<OlderObject<PermissionGroupElement>>&& target) {
  const auto currentCount = current.size();
  // Each current group's first group of the same uuid, whose entry in `named` tells whether the
  // target names the uuid.
  FirstPlaces firstWith(current);
  std::vector<std::size_t> firstOf(currentCount, FirstPlaces::kNone);
  std::vector<bool> named(currentCount, false);
  for (std::size_t at = 0; at < currentCount; ++at) {
    if (const auto& uuid = current[at]->uuid()) firstOf[at] = firstWith.add(*uuid, at);
  }
  for (auto& element : target) {
    auto& group = element.record.userGroupInfo;
    const auto* uuid = group && group->record.uuid ? &group->record.uuid->value : nullptr;
    if (uuid && *uuid) {
      if (const auto first = firstWith.find(**uuid); first != FirstPlaces::kNone) {
        named[first] = true;
        continue;
      }
    }
    auto added = PermissionModel::initWithRecord(olderRecord(std::move(group)));
    added->setChangeType(PermissionModel::kAdded);
    current.push_back(std::move(added));
  }
  for (std::size_t at = 0; at < currentCount; ++at) {
    if (firstOf[at] == FirstPlaces::kNone || !named[firstOf[at]]) {
      current[at]->setChangeType(PermissionModel::kRemoved);
    }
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
      // Lent to the delegate rather than copied; the list is ours again once it was told.
      const auto list = permissions_;
      std::optional<PermissionList> joined(std::move(*list));
      finish(joined);
      *list = std::move(*joined);
      return;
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
