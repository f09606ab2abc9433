// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryAddToHomescreenViewController.h"

#include "app/session/AppVersionModel.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/BarButtonItem.h"

namespace brenvold {

namespace {

// Builds a static instruction screen in two passes. loadView nests the step labels in their frames
// and wires the Safari and Done buttons, then viewDidLoad fills in the localized texts and draws
// the borders. The button handlers lead to opening the version's link or dismissing the screen, so
// the version must be set before the Safari button can do anything.
void frameStep(platform::ui::View& view, double borderWidth) {
  view.layer().cornerRadius = 5;
  view.layer().borderColor = platform::Color::white(1.0 / 3.0);
  view.layer().borderWidth = borderWidth;
}

}  // namespace

void AppInventoryAddToHomescreenViewController::loadView() {
  ViewController::loadView();
  for (const auto& label : {headerLabel, tapShareLabel, addHomeScreenLabel, scrollDownLabel})
    label->setNumberOfLines(0);
  view()->addSubview(headerLabel);
  addHomeScreenView->addSubview(tapShareLabel);
  addHomeScreenView->addSubview(scrollDownLabel);
  addView->addSubview(addHomeScreenLabel);
  addHomeScreenView->addSubview(addView);
  view()->addSubview(addHomeScreenView);
  view()->addSubview(openSafariButton);
  // The closure holds a plain this because the controller owns the button; a shared pointer here
  // would make the two keep each other alive.
  openSafariButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { openSafariButtonPressed(); });
  using platform::ui::BarButtonItem;
  navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(
      localizedStringForKey("Done"), BarButtonItem::Style::done, [this] { doneButtonPressed(); }));
}

void AppInventoryAddToHomescreenViewController::viewDidLoad() {
  setTitle(localizedStringForKey("Add icon to home screen"));
  frameStep(*addHomeScreenView, 0.5);
  frameStep(*addView, 2.0);
  headerLabel->setText(localizedStringForKey("To add this website to your home screen, follow these steps:"));
  tapShareLabel->setText(localizedStringForKey("Tap the share button"));
  addHomeScreenLabel->setText(localizedStringForKey("Add to Home Screen"));
  scrollDownLabel->setText(localizedStringForKey("Scroll down and tap\n\"Add to Home Screen\""));
  // The two spaces are added after the lookup, so they are not part of the localization key.
  openSafariButton->setTitle(localizedStringForKey("Open in Safari") + "  ");
}

void AppInventoryAddToHomescreenViewController::doneButtonPressed() { dismiss(true); }

void AppInventoryAddToHomescreenViewController::openSafariButtonPressed() {
  if (app) app->open();
}

}  // namespace brenvold
