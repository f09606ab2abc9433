// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/ComplianceContainerViewController.h"

#include "app/catalog/CatalogImages.h"
#include "app/catalog/ComplianceViewController.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/NetworkError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SlidingViewController.h"

namespace brenvold {

using namespace platform::ui;

// Puts a title, a menu button and a connection-error label around an embedded status screen. The
// constructor makes the label and the status screen, so both exist before any view is loaded;
// `loadView` then places them, `viewDidLoad` sets the texts and `viewDidLayoutSubviews` the
// frames. The status screen reaches its container as its parent view controller and has it show or
// hide the label. Opening the side menu does nothing when no sliding container is among the
// screen's ancestors.
void openSideMenu(ViewController& screen) {
  if (auto sliding = screen.ancestor<SlidingViewController>()) sliding->anchorTopViewToRight(true);
}

ComplianceContainerViewController::ComplianceContainerViewController(const std::shared_ptr<CatalogSession>& session)
    : errorLabel_(std::make_shared<Label>()), statusScreen_(std::make_shared<ComplianceViewController>(session)) {
  auto menu = std::make_shared<BarButtonItem>(titleBarImageNamed("ic_title_menu.png", session.get()),
                                              BarButtonItem::Style::plain, [this] { menuButtonPressed(); });
  menu->setAccessibilityIdentifier("menu");
  navigationItem()->setLeftBarButtonItem(menu);
}

void ComplianceContainerViewController::loadView() {
  ViewController::loadView();
  errorLabel_->setNumberOfLines(0);
  errorLabel_->setTextAlignment(platform::TextAlignment::center);
  addChildViewController(statusScreen_);
  view()->addSubview(statusScreen_->view());
  statusScreen_->didMoveToParentViewController(shared_from_this());
  // Added after the status view, which fills the whole bounds, so that the label lies on top of it
  // and stays visible.
  view()->addSubview(errorLabel_);
}

void ComplianceContainerViewController::viewDidLoad() {
  if (auto navigation = navigationController()) {
    // An empty picture hides the bar's bottom line.
    navigation->navigationBar()->setShadowImage(std::make_shared<const Image>(std::nullopt, Size{}));
  }
  setTitle(localizedStringForKey("compliance"));
  errorLabel_->setText("\u274C " + localizedStringForKey("Connection failed") + "\n" +
                       localizedStringForKey("Please try again"));
  errorLabel_->setHidden(true);
}

void ComplianceContainerViewController::showConnectionErrorLabel(const platform::ErrorPtr& failure) {
  const auto network = std::dynamic_pointer_cast<const platform::NetworkError>(failure);
  // Only a refusal for size brings its own description. A null failure or one of another type
  // makes the cast null and gets the general text.
  const bool refused = network && network->kind() == platform::NetworkError::Kind::dataLengthExceedsMaximum;
  errorLabel_->setText("\u274C  " +
                       (refused ? network->localizedDescription() : localizedStringForKey("Connection failed")) + "\n" +
                       localizedStringForKey("Please try again"));
  errorLabel_->setHidden(false);
}

void ComplianceContainerViewController::viewDidLayoutSubviews() {
  const Rect b = view()->bounds();
  statusScreen_->view()->setFrame(b);
  // Centred vertically: in bounds of 320 by 480 the label starts at (15, 210) and is 290 wide and
  // 60 high.
  errorLabel_->setFrame(Rect(15, b.height() / 2 - 30, b.width() - 30, 60));
}

void ComplianceContainerViewController::menuButtonPressed() { openSideMenu(*this); }

}  // namespace brenvold
