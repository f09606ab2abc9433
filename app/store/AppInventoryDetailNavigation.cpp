// SPDX-License-Identifier: Apache-2.0
// The detail screen's place in the store's navigation: back button, bar styling, segues.
#include "app/catalog/AppVersionModel.h"
#include "app/catalog/CatalogImages.h"
#include "app/components/NavigationBarAppearances.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/shell/StringHelpers.h"
#include "app/shell/ViewControllerAdditions.h"
#include "app/store/AppInventoryDetailViewController.h"
#include "app/store/AppInventoryScreenshotViewController.h"
#include "app/store/ScreenshotCollectionViewCell.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using platform::Color;
using namespace platform::ui;

void AppInventoryDetailViewController::setupBackButton() {
  auto back = std::make_shared<Button>(Button::ButtonType::system);
  back->setAccessibilityIdentifier("back");
  back->setImage(titleBarImageNamed("bt_navbar_back"));
  back->setTitle("  " + backButtonTitle_);
  back->addTarget(ControlEvent::touchUpInside, [this] { onBack(); });
  back->sizeToFit();
  navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(back));
}

void AppInventoryDetailViewController::styleNavigationBar(bool animated) {
  const auto navigation = navigationController();
  if (!navigation) return;
  auto& bar = *navigation->navigationBar();
  if (animated) bar.layer().addAnimation(Transition{"push", "fromRight", 0.31, "easeOut"}, kTransitionKey);
  applyTransparentAppearance(bar);
  bar.setTranslucent(true);
  bar.setTintColor(colorWithRGBHex(0x3C3C3C));
}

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
  restoreThemedNavigationBar(navigationController());
  performSegue(kUnwindSegue, shared_from_this());
}

void AppInventoryDetailViewController::showMoreActionsSheet(const std::shared_ptr<AppVersionModel>& version,
                                                            const std::shared_ptr<View>& sourceView) {
  if (!version) return;
  auto sheet = std::make_shared<AlertController>(version->name(), std::nullopt, AlertController::Style::actionSheet);
  const std::size_t onButtons = regularRegular() ? 3 : 2;
  std::weak_ptr<AppInventoryDetailViewController> weak =
      std::static_pointer_cast<AppInventoryDetailViewController>(shared_from_this());
  if (version->actionTypes()) {
    const auto& entries = version->actionTypes()->entries();
    for (std::size_t i = onButtons; i < entries.size(); ++i) {
      const auto code = entries[i].first;
      sheet->addAction(std::make_shared<AlertAction>(entries[i].second, AlertAction::Style::default_,
                                                     [weak, code, version](AlertAction&) {
                                                       if (auto self = weak.lock()) self->performAction(code, version);
                                                     }));
    }
  }
  sheet->addAction(
      std::make_shared<AlertAction>(localizedStringForKey("Cancel"), AlertAction::Style::cancel, nullptr));
  if (auto popover = sheet->popoverPresentationController()) popover->setSourceView(sourceView);
  present(sheet, true);
}

void AppInventoryDetailViewController::didSelectItemAt(CollectionView& collectionView, IndexPath indexPath) {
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
    const auto* cell = std::any_cast<std::shared_ptr<CollectionViewCell>>(&sender);
    auto screenshotCell = cell ? std::dynamic_pointer_cast<ScreenshotCollectionViewCell>(*cell) : nullptr;
    if (!viewer || !screenshotCell || !version || !screenshotCell->screenshotIdentifier) return;
    const auto& urls = version->screenshotUrls();
    const auto found = std::find(urls.begin(), urls.end(), *screenshotCell->screenshotIdentifier);
    if (found == urls.end()) return;
    viewer->screenshotsUrl = urls;
    viewer->startScreenshot = static_cast<int>(found - urls.begin());
    return;
  }
  // SHEETS_HANDOVER_PENDING
}

}  // namespace brenvold
