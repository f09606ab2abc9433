// SPDX-License-Identifier: Apache-2.0
#include "app/files/ConnectionCheckResultDetailController.h"

#include "app/support/StringHelpers.h"

namespace brenvold {

// Turns an optional check result into text and an icon name, and shows them on a read-only screen.
// No result means not checked yet, and the error is read only once success is ruled out.
ConnectionCheckPresentation connectionCheckPresentation(const std::optional<ShareCheckResult>& result) {
  if (!result) return {localizedStringForKey("Connection not checked yet"), "connection unknown"};
  if (result->ok()) return {localizedStringForKey("Share connection successful"), "connectedTrue"};
  return {localizedStringForKey("Share connection failed") + ": " + result->error().message(), "connectedFalse"};
}

void ConnectionCheckResultDetailController::loadView() {
  ViewController::loadView();
  connectionCheckIcon_->setAccessibilityIdentifier("connectionCheckIcon");
  view()->addSubview(connectionCheckIcon_);
  connectionCheckLabel_->setEditable(false);
  view()->addSubview(connectionCheckLabel_);
}

void ConnectionCheckResultDetailController::viewDidLoad() { setTitle(localizedStringForKey("Connection Check")); }

// The result is read here, so it must be set before the screen appears; setting it later changes
// nothing until the next appearance.
void ConnectionCheckResultDetailController::viewWillAppear(bool) {
  const auto shown = connectionCheckPresentation(connectionCheckResult_);
  connectionCheckLabel_->setText(shown.text);
  connectionCheckIcon_->setImage(platform::ui::Image::named(shown.iconName));
}

}  // namespace brenvold
