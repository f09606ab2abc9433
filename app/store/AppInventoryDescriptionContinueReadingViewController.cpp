// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryDescriptionContinueReadingViewController.h"

#include "app/store/ReadingScreenLayout.h"
#include "app/support/StringHelpers.h"

namespace brenvold {

// Shows the full description that the opener left in descriptionText. The shared layout helper
// builds the screen and gets cancelButtonPressed as its callback; the text goes into the view at
// each appearance, not at load, so it must be set before then.
void AppInventoryDescriptionContinueReadingViewController::loadView() {
  ViewController::loadView();
  layOutReadingScreen(*this, descriptionTextView, [this] { cancelButtonPressed(); });
}

void AppInventoryDescriptionContinueReadingViewController::viewDidLoad() {
  setTitle(localizedStringForKey("Description"));
}

void AppInventoryDescriptionContinueReadingViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  descriptionTextView->setText(descriptionText);
}

void AppInventoryDescriptionContinueReadingViewController::cancelButtonPressed() { dismiss(true); }

}  // namespace brenvold
