// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/olderclient/URLConnectionHandler.h"
#include "app/session/PermissionModel.h"

namespace brenvold {

class CatalogSession;

class AppVersionModel;

class LoadPermissionsDelegate {
 public:
  virtual ~LoadPermissionsDelegate() = default;
  /// The permission list, or none on failure, with the app and version of the load it answers.
  virtual void permissionsLoaded(const std::optional<PermissionList>& permissions, const std::string& appUuid,
                                 const std::string& versionUuid) = 0;
};

/// Completes the permission list of a release-state change from the server, in one of two ways:
/// older servers get the group names of an access-control list the client merged itself; servers
/// with split permissions give the groups of the current and of the target state, which are
/// compared here. One load at a time. Main thread only.
class LoadPermissionsHandler : public URLConnectionHandler {
 public:
  /// For the user whose sessions these are (the rights decide how permissions are read).
  LoadPermissionsHandler(const std::shared_ptr<OlderClientSession>& session, std::weak_ptr<CatalogSession> catalog)
      : URLConnectionHandler(session), catalog_(std::move(catalog)) {
    fixConnectionTimeout();
  }

  /// `permissions` is the merged list (used, and changed in place, on older servers); the version
  /// names the app, its state and (`splitPermissionNextStep`) the target state.
  bool loadAclPermissions(std::weak_ptr<LoadPermissionsDelegate> delegate, std::shared_ptr<PermissionList> permissions,
                          const std::shared_ptr<AppVersionModel>& application);
  bool shouldSplitPermissions() const;
  const std::shared_ptr<PermissionList>& permissions() const { return permissions_; }

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 protected:
  /// The organisation's users and groups, and an app's permissions.
  brenvoldkit::AnswerBounds answerBounds() const override { return brenvoldkit::kListAnswer; }

 private:
  enum class Phase { merged, splitCurrent, splitTarget };
  bool loadWithMergedPermissions(std::shared_ptr<PermissionList> permissions);
  bool loadWithSplitPermissions(const AppVersionModel& application);
  bool get(const std::optional<std::string>& releaseState);
  void finish(const std::optional<PermissionList>& result);

  std::weak_ptr<CatalogSession> catalog_;
  std::weak_ptr<LoadPermissionsDelegate> delegate_;
  std::optional<std::string> uuid_;
  std::shared_ptr<PermissionList> permissions_;
  std::optional<std::string> targetState_;
  std::string versionUuid_;
  Phase phase_ = Phase::merged;
};

}  // namespace brenvold
