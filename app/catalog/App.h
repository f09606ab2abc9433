// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brenvold {

class AppVersionModel;

/// The store's record of one catalogue app: its released, review and development version.
struct App {
  std::optional<std::string> appUuid;
  std::shared_ptr<AppVersionModel> releaseVersion;
  std::shared_ptr<AppVersionModel> reviewVersion;
  std::shared_ptr<AppVersionModel> developmentVersion;

  /// Files the version by its release state, replacing the earlier one; other states change nothing.
  void add(const std::shared_ptr<AppVersionModel>& version);
  /// The present versions: released, review, development.
  std::vector<std::shared_ptr<AppVersionModel>> versions() const;
};

}  // namespace brenvold
