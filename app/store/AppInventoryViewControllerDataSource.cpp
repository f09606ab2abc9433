// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryViewControllerDataSource.h"

#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/AppVersionModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/NewerSession.h"
#include "app/session/PublicAppModel.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

using platform::ui::CollectionView;
using platform::ui::CollectionViewCell;
namespace ControlState = platform::ui::ControlState;
using platform::ui::IndexPath;

namespace {

// Configures the app tiles that an adopter shows in its collection view, and keeps their icons and
// install spinners current. Control starts in tile, which takes a cell, binds it to a version and
// then runs the icon, button and spinner steps in that order, since the spinner step may hide
// buttons that the button step has just shown. Later events don't touch a tile directly: an ended
// icon load or a due spinner re-test reloads the matching visible tiles, which brings them back
// through tile. Two pieces of state outlive a tile: the adopter's install deadlines, kept by
// version uuid, and the set of icon URLs that failed to load.
constexpr std::int64_t kStatusInstalled = 0;
constexpr std::int64_t kStatusInstalling = 1;

// Deadlines are both stamped and compared with this one clock, so the two times can be set against
// each other.
platform::Clock::Monotonic mainLoopNow() { return platform::RunLoop::main().clock()->now(); }

// Without a session or its newer session the answer is false, so the caller falls back to the
// "Installing..." title.
bool hasInstalledSameApp(const AppVersionModel& version, const std::shared_ptr<CatalogSession>& session) {
  const auto modern = session ? session->newerSession() : nullptr;
  return modern && modern->installedApp(version).has_value();
}

}  // namespace

// The first match wins: a NATIVE version with a running action gets the "try again" text, not the
// one about blocked actions. Callers set the reason whether or not the button is enabled, so the
// text alone doesn't mean that the action is unavailable.
std::string AppInventoryViewControllerDataSource::disabledActionReason(const AppVersionModel& version) {
  if (dynamic_cast<const PublicAppModel*>(&version)) return "the app is requested already";
  if (version.isActionRunning()) return "an action on this app runs; try again when it has ended";
  const auto type = version.type();
  if (type == "WEBCLIP" || type == "PUBLIC") return "the organisation gave this app no link";
  if (type == "NATIVE") return "the organisation blocks actions on this app";
  return "this kind of app offers no action here";
}

// Returns a tile in each case: an index outside the list, or an empty entry in it, ends the
// configuration early instead of failing.
std::shared_ptr<CollectionViewCell> AppInventoryViewControllerDataSource::tile(
    CollectionView& collectionView, IndexPath indexPath,
    std::weak_ptr<AppInventoryCollectionViewCellDelegate> delegate) {
  auto cell = collectionView.dequeueReusableCell(AppInventoryCollectionViewCell::kReuseIdentifier, indexPath);
  auto tile = std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(cell);
  if (!tile) tile = AppInventoryCollectionViewCell::fromNib();
  // A reused tile may still show the incompatibility of its previous version, so both views start
  // hidden and updateButtons asks for them again where needed.
  tile->incompatibilityView->setHidden(true);
  tile->incompatibilityLabel->setHidden(true);
  const auto session = catalogSession();
  const auto branding = session ? session->brandingConfiguration() : nullptr;
  tile->applyBranding(branding.get());

  const auto& apps = applications();
  if (indexPath.item < 0 || static_cast<std::size_t>(indexPath.item) >= apps.size()) return tile;
  const auto& version = apps[static_cast<std::size_t>(indexPath.item)];
  // The comparison has to come before setApp, which replaces the version it looks at. A spinner
  // left from another version stops here, while a reload of the same version lets it run on
  // without a break.
  if (tile->app() && (!version || tile->app()->uuid() != version->uuid()))
    tile->installActivityIndicator->stopAnimating();
  tile->setApp(version);
  tile->setDelegate(std::move(delegate));
  if (!version) return tile;

  tile->appNameLabel->setText(version->name());
  tile->versionLabel->setText(AppInventoryCollectionViewCell::versionText(*version));
  loadIcon(*tile, *version);
  // The titles must be set before updateButtons, which may replace the disabled title with the
  // install state and reads the normal one to find out whether the button has anything to offer.
  if (const auto page = actionPage()) {
    const auto main = page->action(0, *version);
    const std::optional<std::string> title = main ? std::optional<std::string>(main->second) : std::nullopt;
    tile->actionButton->setTitle(title, ControlState::normal);
    tile->actionButton->setTitle(title, ControlState::disabled);
  }
  if (dynamic_cast<const PublicAppModel*>(version.get())) {
    tile->updatePublicAppButtons(*version);
    for (const auto& button : {tile->actionButton, tile->moreButton})
      button->setDisabledReason(disabledActionReason(*version));
  } else {
    updateButtons(*tile, *version);
  }
  // Comes last because it hides both buttons while the tile spins, and doesn't show them again
  // when the spinner stops: it relies on the step above having set their visibility.
  updateInstallIndicator(*tile, version);
  return tile;
}

void AppInventoryViewControllerDataSource::loadIcon(AppInventoryCollectionViewCell& tile,
                                                    const AppVersionModel& version) {
  if (const auto& url = version.iconUrl()) {
    // The identifier is set before the load starts, because iconLoaded finds the tiles waiting for
    // an icon by comparing it with the URL.
    tile.setAppIconIdentifier(*url);
    // A URL that has failed once isn't requested again by this data source, which breaks the
    // circle of load, failure, reload and load.
    if (failedIcons_.contains(*url)) {
      tile.setAppIcon(platform::ui::Image::named(AppInventoryCollectionViewCell::kNoIconImageName));
      if (tile.appIconRefresher) tile.appIconRefresher->stopAnimating();
      return;
    }
    tile.setAppIcon(nullptr);
    auto image = ImageLoader::instance().loadImageWithURL(*url, this);
    // If the tile has been given another icon identifier by the time the load call returns, this
    // result no longer belongs to it and is dropped.
    if (tile.appIconIdentifier() != *url) return;
    if (image) {
      tile.setAppIcon(image);
    } else {
      tile.setAppIcon(nullptr);
      if (tile.appIconRefresher) tile.appIconRefresher->startAnimating();
    }
    return;
  }
  // For a version without an icon URL. The placeholder's name becomes the identifier only if that
  // image exists, so the tile doesn't keep the URL of an earlier version and isn't reloaded for
  // it.
  auto placeholder = platform::ui::Image::named(AppInventoryCollectionViewCell::kNoIconImageName);
  tile.setAppIconIdentifier(placeholder ? std::optional<std::string>(AppInventoryCollectionViewCell::kNoIconImageName)
                                        : std::nullopt);
  tile.setAppIcon(placeholder);
}

void AppInventoryViewControllerDataSource::updateButtons(AppInventoryCollectionViewCell& tile,
                                                         const AppVersionModel& version) {
  auto& action = *tile.actionButton;
  action.setEnabled(version.canDoAction());
  action.setDisabledReason(disabledActionReason(version));
  action.setTitleColor(colorWithRGBHex(0x969696), ControlState::disabled);
  const std::int64_t status = version.detectInstallationStatus();
  // Expiry and unsuitability are tested before the install status, so an installed version that
  // has expired shows its incompatibility and not "Installed".
  if (version.isExpired() || !version.isSuitableForDevice() || !version.isSuitableForOSVersion()) {
    action.setHidden(false);
    tile.showIncompatibility(version);
  } else if (status == kStatusInstalled) {
    action.setHidden(false);
    action.setTitle(localizedStringForKey("Installed"), ControlState::disabled);
  } else if (status == kStatusInstalling) {
    // The status can still say installing when the newer session already lists the app as
    // installed; the title then follows the newer session.
    action.setHidden(false);
    action.setTitle(
        localizedStringForKey(hasInstalledSameApp(version, catalogSession()) ? "Installed" : "Installing..."),
        ControlState::disabled);
  } else {
    action.setHidden(!tileAction(version, 0));
  }
  // An installed version without a main action would show an empty button that does nothing: it
  // shows its state instead.
  const auto ownTitle = action.titleForState(ControlState::normal);
  if ((status == kStatusInstalled || status == kStatusInstalling) && (!ownTitle || ownTitle->empty())) {
    action.setEnabled(false);
    action.setDisabledReason(status == kStatusInstalled ? "the app is installed" : "the app is being installed");
  }
  const auto page = actionPage();
  const bool hasMainAction = page && page->action(0, version);
  if (hasMainAction) {
    // The main button already offers one action, so "more" needs at least two action types: with
    // one it stays hidden, with two it appears. Without a main action it is the only way to the
    // actions, and having any is enough.
    tile.moreButton->setHidden(!version.actionTypes() || version.actionTypes()->count() < 2);
  } else {
    tile.moreButton->setHidden(!version.hasActions());
  }
  tile.moreButton->setEnabled(version.canDoAction());
  tile.moreButton->setDisabledReason(disabledActionReason(version));
}

// A report from the session starts the spinner and renews the deadline. Without a report, a noted
// version spins on while its main action is still install and the deadline hasn't passed. With a
// report at second 0 the deadline is 60: a tile configured at 3 is tested again at 8, 13 and so on
// to 58, and the test at 63 stops it.
void AppInventoryViewControllerDataSource::updateInstallIndicator(AppInventoryCollectionViewCell& tile,
                                                                  const std::shared_ptr<AppVersionModel>& version) {
  auto spin = [&tile] {
    tile.actionButton->setHidden(true);
    tile.moreButton->setHidden(true);
    tile.installActivityIndicator->startAnimating();
  };
  auto& deadlines = installingApplications();
  const auto session = catalogSession();
  if (session && session->isInstallingApp(*version)) {
    spin();
    noteInstalling(version);
    return;
  }
  const auto deadline = deadlines.find(version->uuid().value_or(""));
  if (deadline == deadlines.end()) {
    tile.installActivityIndicator->stopAnimating();
    return;
  }
  const auto page = actionPage();
  const auto main = page ? page->action(0, *version) : std::nullopt;
  // Once the main action is something other than install, the wait is over even if the deadline
  // lies ahead.
  const bool stillInstall = main && main->first == ActionType::install && version->type() != "PUBLIC";
  if (stillInstall && deadline->second >= mainLoopNow()) {
    spin();
    // Holds the data source and the version until it runs, or until the user leaves.
    postToMainAfter(platform::Seconds(kInstallRetestSeconds), userToken(session),
                    [source = weakDataSource().lock(), version] {
                      // The reload runs updateInstallIndicator again, which posts the next
                      // re-test, so the chain keeps itself going. It reaches visible tiles only:
                      // for a version scrolled out of view it ends here and starts anew when its
                      // tile is next configured.
                      if (source) source->reloadTiles(*version);
                    });
    return;
  }
  tile.installActivityIndicator->stopAnimating();
  // With the entry gone, later passes stop at the missing deadline until noteInstalling makes a
  // new one.
  deadlines.erase(deadline);
}

void AppInventoryViewControllerDataSource::noteInstalling(const std::shared_ptr<AppVersionModel>& version) {
  if (!version->uuid()) return;
  // Each call overwrites the entry, so the time counts from the latest report and not from the
  // first.
  installingApplications()[*version->uuid()] =
      mainLoopNow() +
      std::chrono::duration_cast<platform::Clock::Monotonic::duration>(platform::Seconds(kInstallSpinSeconds));
}

// Matches are gathered first and reloaded in one call, which is left out when there are none.
// Cells of another class and cells without an index path are passed over.
void AppInventoryViewControllerDataSource::reloadVisibleTiles(
    const std::function<bool(const AppInventoryCollectionViewCell&)>& which) {
  auto collectionView = tilesCollectionView();
  if (!collectionView) return;
  std::vector<IndexPath> items;
  for (const auto& cell : collectionView->visibleCells()) {
    const auto* tile = dynamic_cast<const AppInventoryCollectionViewCell*>(cell.get());
    if (!tile || !which(*tile)) continue;
    if (auto indexPath = collectionView->indexPathForCell(*cell)) items.push_back(*indexPath);
  }
  if (!items.empty()) collectionView->reloadItems(items);
}

void AppInventoryViewControllerDataSource::reloadTiles(const AppVersionModel& showing) {
  reloadVisibleTiles([uuid = showing.uuid()](const AppInventoryCollectionViewCell& tile) {
    return tile.app() && tile.app()->uuid() == uuid;
  });
}

void AppInventoryViewControllerDataSource::iconLoaded(const platform::ui::ImagePtr& image, const std::string& url) {
  // The failure must be recorded before the reload, because the reloaded tiles go through
  // loadIcon, which looks in this set to choose the placeholder.
  if (!image) failedIcons_.insert(url);
  reloadVisibleTiles([&url](const AppInventoryCollectionViewCell& tile) { return tile.appIconIdentifier() == url; });
}

}  // namespace brenvold
