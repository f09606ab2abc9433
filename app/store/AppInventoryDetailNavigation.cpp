// SPDX-License-Identifier: Apache-2.0
// The detail screen's place in the store's navigation: back button, bar styling, segues.
#include "app/catalog/CatalogImages.h"
#include "app/components/NavigationBarAppearances.h"
#include "app/components/ShellConfiguration.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/session/AppVersionModel.h"
#include "app/store/AppInventoryActionViewController.h"
#include "app/store/AppInventoryChangelogContinueReadingViewController.h"
#include "app/store/AppInventoryCollectionViewCell.h"
#include "app/store/AppInventoryDescriptionContinueReadingViewController.h"
#include "app/store/AppInventoryDetailViewController.h"
#include "app/store/AppInventoryRequestAppViewController.h"
#include "app/store/AppInventoryScreenshotViewController.h"
#include "app/store/ScreenshotCollectionViewCell.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using platform::Color;
using namespace platform::ui;

// Controls how the detail screen sits in its navigation controller and what it hands to the
// screens it opens. While it shows, the bar is transparent with a dark tint; the back button and
// the edge pan both end in leaveToInventory, which puts the themed bar back before the unwind
// segue. Forward segues pass through prepare, which fills the destination from the selected
// version and from the choice that performAction left in selectedAction_.
void AppInventoryDetailViewController::setupBackButton() {
  auto back = std::make_shared<Button>(Button::ButtonType::system);
  back->setAccessibilityIdentifier("back");
  back->setImage(titleBarImageNamed("bt_navbar_back", session_.get()));
  back->setTitle("  " + backButtonTitle_);
  back->addTarget(ControlEvent::touchUpInside, [this] { onBack(); });
  back->sizeToFit();
  navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(back));
}

void AppInventoryDetailViewController::styleNavigationBar(bool animated) {
  const auto navigation = navigationController();
  if (!navigation) return;
  auto& bar = *navigation->navigationBar();
  // The transition goes on the layer before the look changes, so the new appearance slides in from
  // the right over 0.31 s.
  if (animated) bar.layer().addAnimation(Transition{"push", "fromRight", 0.31, "easeOut"}, kTransitionKey);
  applyTransparentAppearance(bar);
  bar.setTranslucent(true);
  bar.setTintColor(colorWithRGBHex(0x3C3C3C));
}

// Counterpart of styleNavigationBar for the screens that share the bar. It sets fixed values
// instead of saved ones, so running it twice during one departure gives the same result.
void AppInventoryDetailViewController::restoreThemedNavigationBar(
    const std::shared_ptr<NavigationController>& navigationController) {
  if (!navigationController) return;
  auto& bar = *navigationController->navigationBar();
  applyOpaqueAppearance(bar);
  bar.setTranslucent(false);
  const auto configuration = shellConfiguration();
  bar.setTintColor(configuration ? configuration->navBarItemColor() : Color::whiteColor());
}

void AppInventoryDetailViewController::onBack() { leaveToInventory(); }

void AppInventoryDetailViewController::screenEdgePanned() { leaveToInventory(); }

void AppInventoryDetailViewController::leaveToInventory() {
  // The bar belongs to the navigation controller and would keep this screen's transparent look
  // after the pop. prepare restores it too, which covers an unwind segue that did not come through
  // here.
  restoreThemedNavigationBar(navigationController());
  performSegue(kUnwindSegue, shared_from_this());
}

void AppInventoryDetailViewController::showMoreActionsSheet(const std::shared_ptr<AppVersionModel>& version,
                                                            const std::shared_ptr<View>& sourceView) {
  if (!version) return;
  // The sheet's callback holds the screen weakly but the version strongly: the chosen action
  // applies to the version the sheet was opened for, even if another tab has been selected since.
  std::weak_ptr<AppInventoryDetailViewController> weak =
      std::static_pointer_cast<AppInventoryDetailViewController>(shared_from_this());
  present(moreActionsSheet(*version, detailSheetExcludedCodes(*version, regularRegular()), sourceView,
                           [weak, version](ApplicationActionType code) {
                             if (auto self = weak.lock()) self->performAction(code, version);
                           }),
          true);
}

void AppInventoryDetailViewController::didSelectItemAt(CollectionView& collectionView, IndexPath indexPath) {
  // The sender stays empty when the collection view has no cell for the path; prepare then leaves
  // the viewer unfilled.
  std::any sender;
  if (auto cell = collectionView.cellForItem(indexPath)) sender = cell;
  performSegue(kShowScreenshotSegue, sender);
}

void AppInventoryDetailViewController::prepare(StoryboardSegue& segue, const std::any& sender) {
  ViewController::prepare(segue, sender);
  if (segue.identifier() == kUnwindSegue) {
    restoreThemedNavigationBar(navigationController());
    return;
  }
  auto navigation = std::dynamic_pointer_cast<NavigationController>(segue.destination());
  if (!navigation) return;
  navigation->navigationBar()->setTintColor(actionColor());
  const auto first = navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().front();
  const auto version = selectedAppVersion();
  if (segue.identifier() == kShowScreenshotSegue) {
    auto viewer = std::dynamic_pointer_cast<AppInventoryScreenshotViewController>(first);
    // The pointer form of any_cast gives null instead of throwing when the sender is empty or of
    // another type. The type must match exactly: a shared pointer to the derived cell class would
    // not be found.
    const auto* cell = std::any_cast<std::shared_ptr<CollectionViewCell>>(&sender);
    auto screenshotCell = cell ? std::dynamic_pointer_cast<ScreenshotCollectionViewCell>(*cell) : nullptr;
    if (!viewer || !screenshotCell || !version || !screenshotCell->screenshotIdentifier) return;
    const auto& urls = version->screenshotUrls();
    // The start index comes from the cell's URL, not from its position, so the third URL gives 2.
    // A URL that the version no longer lists leaves the viewer without data.
    const auto found = std::find(urls.begin(), urls.end(), *screenshotCell->screenshotIdentifier);
    if (found == urls.end()) return;
    viewer->screenshotsUrl = urls;
    viewer->startScreenshot = static_cast<int>(found - urls.begin());
    return;
  }
  if (segue.identifier() == kContinueReadingSegue) {
    auto reader = std::dynamic_pointer_cast<AppInventoryDescriptionContinueReadingViewController>(first);
    if (reader && version && version->appDescription()) reader->descriptionText = *version->appDescription();
  } else if (segue.identifier() == kPerformActionSegue) {
    auto form = std::dynamic_pointer_cast<AppInventoryActionViewController>(first);
    // performAction stores the choice before it starts the segue. It is handed over once and then
    // cleared, so a later segue cannot repeat an old approve or reject.
    if (form && selectedAction_ && version) {
      form->app = version;
      form->action = selectedAction_;
      selectedAction_.reset();
    }
  } else if (segue.identifier() == kRequestAppSegue) {
    auto form = std::dynamic_pointer_cast<AppInventoryRequestAppViewController>(first);
    if (form && version) {
      form->app = version;
      selectedAction_.reset();
    }
  } else if (segue.identifier() == kChangelogContinueReadingSegue) {
    auto reader = std::dynamic_pointer_cast<AppInventoryChangelogContinueReadingViewController>(first);
    if (reader) reader->changelogText = changelogText_;
  }
}

}  // namespace brenvold
