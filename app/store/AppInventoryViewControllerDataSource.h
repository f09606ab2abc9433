// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "app/shell/LoadNotificationTarget.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/IndexPath.h"

namespace platform::ui {
class CollectionView;
}

namespace brenvold {

class AppInventoryCollectionViewCell;
class AppInventoryCollectionViewCellDelegate;
class AppInventoryViewController;
class AppVersionModel;

/// What holds app tiles: the list page and a category row. It keeps the install-spinner deadlines
/// of its tiles and is the image loader's target for their icons.
class AppInventoryViewControllerDataSource : public LoadNotificationTarget {
 public:
  using Deadline = platform::Clock::Monotonic;
  using InstallDeadlines = std::map<std::shared_ptr<AppVersionModel>, Deadline>;

  virtual InstallDeadlines& installingApplications() = 0;
  virtual const std::vector<std::shared_ptr<AppVersionModel>>& applications() const = 0;
  virtual std::shared_ptr<platform::ui::CollectionView> collectionView() const = 0;
  /// The list page that runs the tiles' actions (the page itself; for a row its containing page).
  virtual std::shared_ptr<AppInventoryViewController> actionPage() const = 0;
  /// Keeps the data source alive for the 5-second re-check of an install spinner.
  virtual std::shared_ptr<AppInventoryViewControllerDataSource> retainedDataSource() = 0;

  /// A configured tile for the item at `indexPath`.
  std::shared_ptr<AppInventoryCollectionViewCell> tile(platform::ui::CollectionView& collectionView,
                                                       platform::ui::IndexPath indexPath,
                                                       const std::shared_ptr<AppInventoryCollectionViewCellDelegate>& delegate);
  /// Reloads the visible tiles that show a version with the same uuid.
  void reloadTiles(const AppVersionModel& version);
};

}  // namespace brenvold
