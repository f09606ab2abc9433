// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/support/OlderJsonValues.h"

namespace brenvold {

/// A user group as the group answers name it.
struct PermissionRecord {
  std::optional<OlderText> name;
  std::optional<OlderText> uuid;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("uuid", r.uuid);
  }
};

/// One user group's access to an app, with what a release-state change does to it.
class PermissionModel {
 public:
  static constexpr std::int32_t kAdded = 0;
  static constexpr std::int32_t kChanged = 1;
  static constexpr std::int32_t kUnchanged = 2;
  static constexpr std::int32_t kRemoved = 3;

  PermissionModel() = default;
  /// From a group's name and uuid; unchanged.
  explicit PermissionModel(PermissionRecord&& record);
  static std::shared_ptr<PermissionModel> initWithRecord(PermissionRecord&& record);
  /// From an access-control entry "uuid:mode"; unchanged. Uuid and mode are set only when the
  /// entry splits into exactly two parts.
  static std::shared_ptr<PermissionModel> initWithPermission(const std::string& permission);
  /// The merge of an old and a new record of one group; none without either or when their uuids
  /// differ. The name stays unset.
  static std::shared_ptr<PermissionModel> initWithPermission(const std::shared_ptr<PermissionModel>& old,
                                                             const std::shared_ptr<PermissionModel>& changed);
  static std::int32_t getChangeType(const std::shared_ptr<PermissionModel>& old,
                                    const std::shared_ptr<PermissionModel>& changed);

  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> name) { name_ = std::move(name); }
  const std::optional<std::string>& uuid() const { return uuid_; }
  const std::optional<std::string>& mode() const { return mode_; }
  const std::optional<std::string>& permission() const { return permission_; }
  std::int32_t changeType() const { return changeType_; }
  void setChangeType(std::int32_t changeType) { changeType_ = changeType; }

 private:
  void parse();

  std::optional<std::string> name_;
  std::optional<std::string> uuid_;
  std::optional<std::string> mode_;
  std::optional<std::string> permission_;
  std::int32_t changeType_ = kUnchanged;
};

using PermissionList = std::vector<std::shared_ptr<PermissionModel>>;

class PermissionHelper {
 public:
  /// One merged record per group uuid: the old list's groups in the old list's order, then the
  /// groups only the new list has, in its order. Records without a uuid are left out.
  static PermissionList mergeOldPermissions(const PermissionList& oldPermissions, const PermissionList& newPermissions);
};

}  // namespace brenvold
