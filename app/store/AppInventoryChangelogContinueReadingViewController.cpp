// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryChangelogContinueReadingViewController.h"

#include "app/store/ReadingScreenLayout.h"
#include "app/support/StringHelpers.h"

namespace brenvold {

// Shows a changelog in a text view with a cancel button that dismisses the screen. The opener sets
// changelogText before presenting, since the text is copied into the view on each appearance.
void AppInventoryChangelogContinueReadingViewController::loadView() {
  ViewController::loadView();
  layOutReadingScreen(*this, changelogTextView, [this] { cancelButtonPressed(); });
}

void AppInventoryChangelogContinueReadingViewController::viewDidLoad() { setTitle(localizedStringForKey("Changelog")); }

void AppInventoryChangelogContinueReadingViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (changelogTextView) changelogTextView->setAttributedText(changelogText);
}

void AppInventoryChangelogContinueReadingViewController::viewDidLayoutSubviews() {
  // Filling or resizing the text view can leave it scrolled, so each layout pass moves it back to
  // the start without animation.
  if (changelogTextView) changelogTextView->setContentOffset({0, 0}, false);
}

void AppInventoryChangelogContinueReadingViewController::cancelButtonPressed() { dismiss(true); }

}  // namespace brenvold
