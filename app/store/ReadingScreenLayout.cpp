// SPDX-License-Identifier: Apache-2.0
#include "app/store/ReadingScreenLayout.h"

#include "app/support/StringHelpers.h"
#include "platform/ui/BarButtonItem.h"

namespace brenvold {

// Prepares a screen that shows text to read and can be cancelled. The text view takes the bounds
// the screen's view has at this moment, so call this once that view has its size.
void layOutReadingScreen(platform::ui::ViewController& screen, const std::shared_ptr<platform::ui::TextView>& textView,
                         std::function<void()> cancel) {
  textView->setEditable(false);
  textView->setAccessibilityIdentifier("text");
  textView->setFrame(screen.view()->bounds());
  screen.view()->addSubview(textView);
  addCancelButton(screen, std::move(cancel));
}

void addCancelButton(platform::ui::ViewController& screen, std::function<void()> cancel) {
  using platform::ui::BarButtonItem;
  // The button keeps `cancel`, so whatever it captures must stay valid as long as the button can
  // be tapped.
  screen.navigationItem()->setLeftBarButtonItem(
      std::make_shared<BarButtonItem>(localizedStringForKey("Cancel"), BarButtonItem::Style::plain, std::move(cancel)));
}

}  // namespace brenvold
