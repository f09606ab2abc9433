// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brenvold {

class AppVersionModel;
class PublicAppModel;

/// The release states of an app's versions, in the order the detail screen's strip shows them.
enum class ReleaseStatus : int { release = 0, review = 1, development = 2, archive = 3 };

/// 0 to 3; none for any other value.
std::optional<ReleaseStatus> releaseStatusFromInt(int value);
/// "RELEASE", "REVIEW", "DEVELOPMENT" (exact case); none for any other text, "ARCHIVE" included.
std::optional<ReleaseStatus> releaseStatusFromText(const std::optional<std::string>& text);

/// The store's record of one catalogue app: its released, review and development version.
struct App {
  std::optional<std::string> appUuid;
  std::shared_ptr<AppVersionModel> releaseVersion;
  std::shared_ptr<AppVersionModel> reviewVersion;
  std::shared_ptr<AppVersionModel> developmentVersion;

  /// The app of a public store app: the public app is its review version.
  static App forPublicApp(const std::shared_ptr<PublicAppModel>& publicApp);

  /// Files the version by its release state, replacing the earlier one; other states change nothing.
  void add(const std::shared_ptr<AppVersionModel>& version);
  /// The present versions: released, review, development.
  std::vector<std::shared_ptr<AppVersionModel>> versions() const;
  /// The version filed under `status`; none for archive.
  std::shared_ptr<AppVersionModel> version(ReleaseStatus status) const;
};

}  // namespace brenvold
