// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/store/AppInventoryCollectionViewCell.h"
#include "app/support/LoadNotificationTarget.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/IndexPath.h"

namespace brenvold {

class AppVersionModel;
class CatalogSession;

/// What shows app tiles in a collection view: the list page and a category row. The adopter
/// supplies the apps, its collection view, its install deadlines, the list page that runs actions
/// and the session whose branding and installs the tiles show; the tile configuration below is shared. As icon target
/// it reloads the visible tiles that expect an arrived icon (`imageLoaded` is the adopter's; `iconLoaded` helps).
class AppInventoryViewControllerDataSource : public LoadNotificationTarget {
 public:
  /// By the version's uuid: a reloaded list holds new records of the same versions.
  using InstallDeadlines = std::map<std::string, platform::Clock::Monotonic>;
  /// How long a version keeps spinning after its last installing report, and how often it is tested.
  static constexpr double kInstallSpinSeconds = 60;
  static constexpr double kInstallRetestSeconds = 5;

  virtual InstallDeadlines& installingApplications() = 0;
  virtual const std::vector<std::shared_ptr<AppVersionModel>>& applications() const = 0;
  virtual std::shared_ptr<platform::ui::CollectionView> tilesCollectionView() const = 0;
  /// The list page that runs actions (the page itself; a row's containing page, may be absent).
  virtual std::shared_ptr<AppInventoryListPage> actionPage() const = 0;
  /// This adopter, which the delayed re-test of the install spinner holds until it runs.
  virtual std::weak_ptr<AppInventoryViewControllerDataSource> weakDataSource() = 0;
  /// The session the adopter was given; may be none.
  virtual std::shared_ptr<CatalogSession> catalogSession() const = 0;

  /// A configured tile for the item; `delegate` may be absent.
  std::shared_ptr<platform::ui::CollectionViewCell> tile(
      platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath,
      std::weak_ptr<AppInventoryCollectionViewCellDelegate> delegate);
  /// Reloads the visible tiles showing a version with the same uuid.
  void reloadTiles(const AppVersionModel& showing);
  /// Reloads, in one call, the visible tiles whose icon identifier is `url`, its load having ended
  /// with `image`. Without an image the load failed: those tiles show the placeholder from then on
  /// instead of asking for the icon again, which would fail again and reload them again, without end.
  void iconLoaded(const platform::ui::ImagePtr& image, const std::string& url);

  /// Why the actions of `version` take no tap while it can do none (see `canDoAction`), as a tile or
  /// an app's page says it.
  static std::string disabledActionReason(const AppVersionModel& version);

  void loadIcon(AppInventoryCollectionViewCell& tile, const AppVersionModel& version);
  void updateButtons(AppInventoryCollectionViewCell& tile, const AppVersionModel& version);
  void updateInstallIndicator(AppInventoryCollectionViewCell& tile, const std::shared_ptr<AppVersionModel>& version);
  /// The version is being installed: its tiles spin for `kInstallSpinSeconds` from now at most.
  void noteInstalling(const std::shared_ptr<AppVersionModel>& version);

 private:
  void reloadVisibleTiles(const std::function<bool(const AppInventoryCollectionViewCell&)>& which);

  std::set<std::string> failedIcons_;
};

}  // namespace brenvold
