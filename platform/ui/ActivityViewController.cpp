// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/ActivityViewController.h"

#include "platform/ui/Label.h"

namespace platform::ui {

// Keeps the items and activities it is given and, when its view loads, turns them and the excluded
// types into one label each, above a Close button. The lists are read at that moment, so
// exclusions set later do not appear in a view already loaded. Closing dismisses the sheet and
// then calls the handler.
ActivityViewController::ActivityViewController(std::vector<URL> activityItems,
                                               std::vector<std::string> applicationActivities)
    : items_(std::move(activityItems)), applicationActivities_(std::move(applicationActivities)) {
  // A popover where the width allows, as the system shows it.
  setModalPresentationStyle(ModalPresentationStyle::popover);
}

void ActivityViewController::loadView() {
  ViewController::loadView();
  auto line = [this](const std::string& text) {
    auto label = std::make_shared<Label>();
    label->setText(text);
    view()->addSubview(label);
  };
  line("Share");
  for (const auto& item : items_) line("Item " + item.absoluteString());
  for (const auto& activity : applicationActivities_) line("Activity " + activity);
  for (const auto& type : excluded_) line("Excluded " + type);
  auto closeButton = std::make_shared<Button>(Button::ButtonType::system);
  closeButton->setTitle("Close");
  closeButton->addTarget(ControlEvent::touchUpInside, [this] { close(); });
  view()->addSubview(closeButton);
}

void ActivityViewController::close() {
  // Copied for the callback, which then needs nothing from this sheet once the dismissal is done.
  auto completion = completion_;
  dismiss(true, [completion] {
    if (completion) completion(std::nullopt, false);
  });
}

}  // namespace platform::ui
