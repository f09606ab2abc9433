// SPDX-License-Identifier: Apache-2.0
#include "app/components/SideMenuButton.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/SlidingViewController.h"

namespace brenvold {

// Opens the side menu by looking for the sliding container among the screen's ancestors at the
// time of the tap, so the button may be added before the screen is placed in one.
void revealSideMenu(const platform::ui::ViewController& screen) {
  if (auto sliding = screen.ancestor<platform::ui::SlidingViewController>()) sliding->anchorTopViewToRight(true);
}

void addSideMenuButton(const std::shared_ptr<platform::ui::ViewController>& screen) {
  std::weak_ptr<platform::ui::ViewController> weak = screen;
  // The screen's navigation item holds this button, so a strong capture would make the screen keep
  // itself alive.
  auto item = std::make_shared<platform::ui::BarButtonItem>("Menu", platform::ui::BarButtonItem::Style::plain, [weak] {
    if (auto self = weak.lock()) revealSideMenu(*self);
  });
  screen->navigationItem()->setLeftBarButtonItems({item});
}

}  // namespace brenvold
