// SPDX-License-Identifier: Apache-2.0
#include "app/session/PermissionModel.h"

#include <string_view>
#include <unordered_map>

#include "app/support/StringHelpers.h"

namespace brenvold {

// Builds group access records from a name and uuid or from a "uuid:mode" entry, and merges an old
// list with a new one to show what a release-state change does to each group. The merge indexes
// both lists by uuid, pairs the records and has each pair joined into a fresh one, whose change
// type comes from which side is present and how the modes differ. The given records are only read,
// so callers may go on using both lists.
PermissionModel::PermissionModel(PermissionRecord&& record)
    : name_(olderValue(std::move(record.name))), uuid_(olderValue(std::move(record.uuid))) {}

std::shared_ptr<PermissionModel> PermissionModel::initWithRecord(PermissionRecord&& record) {
  return std::make_shared<PermissionModel>(std::move(record));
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
  // "g1:read" gives uuid "g1" and mode "read", while "g1" and "a:b:c" leave both unset. "g1:"
  // passes with an empty mode, which the merge treats like a missing one.
  if (colon == std::string::npos || permission_->find(':', colon + 1) != std::string::npos) return;
  uuid_ = permission_->substr(0, colon);
  mode_ = permission_->substr(colon + 1);
}

std::int32_t PermissionModel::getChangeType(const std::shared_ptr<PermissionModel>& old,
                                            const std::shared_ptr<PermissionModel>& changed) {
  // From here on the order counts: once this line and the next have passed, both records exist and
  // can be read without a check.
  if (old && !changed) return kRemoved;
  if (!old) return kAdded;
  if (nonEmptyText(old->mode_) && nonEmptyText(changed->mode_) && *old->mode_ != *changed->mode_) return kChanged;
  // Modes that agree, or of which one is missing, are no change by themselves, so a type set
  // earlier with setChangeType() is carried over, from the record whose mode the merge takes.
  return nonEmptyText(old->mode_) ? old->changeType_ : changed->changeType_;
}

std::shared_ptr<PermissionModel> PermissionModel::initWithPermission(const std::shared_ptr<PermissionModel>& old,
                                                                     const std::shared_ptr<PermissionModel>& changed) {
  if (!old && !changed) return nullptr;
  // mergeOldPermissions() pairs records by equal uuid, so this does not put a null into its list.
  if (old && changed && old->uuid_ != changed->uuid_) return nullptr;
  auto merged = std::make_shared<PermissionModel>();
  merged->uuid_ = old ? old->uuid_ : changed->uuid_;
  merged->mode_ = old && nonEmptyText(old->mode_) ? old->mode_ : (changed ? changed->mode_ : std::nullopt);
  merged->changeType_ = getChangeType(old, changed);
  return merged;
}

PermissionList PermissionHelper::mergeOldPermissions(const PermissionList& oldPermissions,
                                                     const PermissionList& newPermissions) {
  // Later records of one uuid replace earlier ones; the uuid keeps its first place. The keys view
  // the uuids of the given records, which outlive this call.
  struct ByUuid {
    std::vector<std::shared_ptr<PermissionModel>> records;
    std::unordered_map<std::string_view, std::size_t> placeOf;

    explicit ByUuid(const PermissionList& list) {
      placeOf.reserve(list.size());
      for (const auto& record : list) {
        if (!record || !record->uuid()) continue;
        // The size before the insertion is the index the new record will get. For A, B, A2 with A
        // and A2 sharing a uuid, A2 finds place 0 and overwrites A, giving A2, B.
        const auto [place, added] = placeOf.try_emplace(*record->uuid(), records.size());
        if (added)
          records.push_back(record);
        else
          records[place->second] = record;
      }
    }
    std::shared_ptr<PermissionModel> find(std::string_view uuid) const {
      const auto place = placeOf.find(uuid);
      return place == placeOf.end() ? nullptr : records[place->second];
    }
  };
  const ByUuid olds(oldPermissions);
  const ByUuid news(newPermissions);
  PermissionList merged;
  merged.reserve(olds.records.size() + news.records.size());
  // find() gives null for a group that only the old list has, and the merge marks it kRemoved.
  for (const auto& old : olds.records)
    merged.push_back(PermissionModel::initWithPermission(old, news.find(*old->uuid())));
  for (const auto& changed : news.records) {
    // Groups found among the old ones were merged above; skipping them keeps one record for each
    // uuid.
    if (!olds.find(*changed->uuid())) merged.push_back(PermissionModel::initWithPermission(nullptr, changed));
  }
  return merged;
}

}  // namespace brenvold
