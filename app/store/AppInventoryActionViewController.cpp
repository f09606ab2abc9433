// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryActionViewController.h"

#include "app/session/AppVersionModel.h"
#include "app/session/CatalogSession.h"
#include "app/store/ReadingScreenLayout.h"
#include "app/support/StringHelpers.h"

namespace brenvold {

// Hosts the form for one action on an app: `loadView` lays out the container, `viewWillAppear`
// sets the title for a rejection or approval, and `viewDidAppear` has the session's action handler
// supply the form. `app` and `action` must be set before the screen appears; without them the
// title stays as it was and no form is requested.
void AppInventoryActionViewController::loadView() {
  ViewController::loadView();
  containerView_->setFrame(view()->bounds());
  view()->addSubview(containerView_);
  addCancelButton(*this, [this] { cancelButtonPressed(); });
}

void AppInventoryActionViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (!app || !app->name() || !action) return;
  if (*action == ActionType::reject) {
    setTitle(stringWithFormat(localizedStringForKey("MoveVersionRejectTitle"), {*app->name()}));
  } else if (*action == ActionType::approve) {
    setTitle(stringWithFormat(localizedStringForKey("MoveVersionApproveTitle"), {*app->name()}));
  }
}

void AppInventoryActionViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (!app || !action) return;
  const auto handler = session_ ? session_->applicationActionHandler() : nullptr;
  if (!handler) return;
  // Shown again, the screen gets a fresh form: the one embedded before goes, so that one form
  // is on screen and one form sends.
  for (const auto& child : std::vector(childViewControllers())) {
    // Children without a loaded view, or with one outside the container, are left alone; asking
    // through `viewIfLoaded` avoids loading a view just for this check.
    const auto childView = child->viewIfLoaded();
    if (!childView || childView->superview() != containerView_) continue;
    childView->removeFromSuperview();
    // Changes the list of children, which is why the loop walks a copy.
    child->removeFromParentViewController();
  }
  handler->handleAction(*action, app, shared_from_this(), true);
}

void AppInventoryActionViewController::cancelButtonPressed() { dismiss(true); }

}  // namespace brenvold
