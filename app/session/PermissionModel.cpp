// SPDX-License-Identifier: Apache-2.0
#include "app/session/PermissionModel.h"

#include <algorithm>

#include "app/support/StringHelpers.h"

namespace brenvold {

std::shared_ptr<PermissionModel> PermissionModel::initWithRecord(PermissionRecord&& record) {
  auto model = std::make_shared<PermissionModel>();
  model->name_ = olderValue(std::move(record.name));
  model->uuid_ = olderValue(std::move(record.uuid));
  return model;
}

std::shared_ptr<PermissionModel> PermissionModel::initWithPermission(const std::string& permission) {
  auto model = std::make_shared<PermissionModel>();
  model->permission_ = permission;
  model->parse();
  return model;
}

void PermissionModel::parse() {
  if (!permission_) return;
  const auto colon = permission_->find(':');
  if (colon == std::string::npos || permission_->find(':', colon + 1) != std::string::npos) return;
  uuid_ = permission_->substr(0, colon);
  mode_ = permission_->substr(colon + 1);
}

std::int32_t PermissionModel::getChangeType(const std::shared_ptr<PermissionModel>& old,
                                            const std::shared_ptr<PermissionModel>& changed) {
  if (old && !changed) return kRemoved;
  if (!old) return kAdded;
  if (nonEmptyText(old->mode_) && nonEmptyText(changed->mode_) && *old->mode_ != *changed->mode_) return kChanged;
  return nonEmptyText(old->mode_) ? old->changeType_ : changed->changeType_;
}

std::shared_ptr<PermissionModel> PermissionModel::initWithPermission(const std::shared_ptr<PermissionModel>& old,
                                                                     const std::shared_ptr<PermissionModel>& changed) {
  if (!old && !changed) return nullptr;
  if (old && changed && old->uuid_ != changed->uuid_) return nullptr;
  auto merged = std::make_shared<PermissionModel>();
  merged->uuid_ = old ? old->uuid_ : changed->uuid_;
  merged->mode_ = old && nonEmptyText(old->mode_) ? old->mode_ : (changed ? changed->mode_ : std::nullopt);
  merged->changeType_ = getChangeType(old, changed);
  return merged;
}

PermissionList PermissionHelper::mergeOldPermissions(const PermissionList& oldPermissions,
                                                     const PermissionList& newPermissions) {
  // Later records of one uuid replace earlier ones; the uuid keeps its first place.
  const auto byUuid = [](const PermissionList& list) {
    std::vector<std::pair<std::string, std::shared_ptr<PermissionModel>>> map;
    for (const auto& record : list) {
      if (!record || !record->uuid()) continue;
      auto it = std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.first == *record->uuid(); });
      if (it == map.end())
        map.emplace_back(*record->uuid(), record);
      else
        it->second = record;
    }
    return map;
  };
  const auto olds = byUuid(oldPermissions);
  const auto news = byUuid(newPermissions);
  const auto find = [](const auto& map, const std::string& uuid) -> std::shared_ptr<PermissionModel> {
    for (const auto& [key, record] : map) {
      if (key == uuid) return record;
    }
    return nullptr;
  };
  PermissionList merged;
  for (const auto& [uuid, old] : olds) merged.push_back(PermissionModel::initWithPermission(old, find(news, uuid)));
  for (const auto& [uuid, changed] : news) {
    if (!find(olds, uuid)) merged.push_back(PermissionModel::initWithPermission(nullptr, changed));
  }
  return merged;
}

}  // namespace brenvold
