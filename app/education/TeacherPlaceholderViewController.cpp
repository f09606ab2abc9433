// SPDX-License-Identifier: Apache-2.0
#include "app/education/TeacherPlaceholderViewController.h"

#include "app/components/SideMenuButton.h"
#include "platform/foundation/Bundle.h"

namespace brenvold {

// Fills the screen with one centred note and a side menu button: loadView places the views,
// viewDidLoad adds the localized texts, and menuButtonPressed reveals the menu.
void TeacherPlaceholderViewController::loadView() {
  ViewController::loadView();
  const auto bounds = view()->bounds();
  // Centres an 80-point box vertically: in a view 600 high it runs from 260 to 340.
  label->setFrame(platform::ui::Rect(16, bounds.height() / 2 - 40, bounds.width() - 32, 80));
  label->setNumberOfLines(0);
  label->setTextAlignment(platform::TextAlignment::center);
  view()->addSubview(label);
  addSideMenuButton(shared_from_this());
}

void TeacherPlaceholderViewController::viewDidLoad() {
  const auto& bundle = platform::Bundle::main();
  setTitle(bundle.localizedString("Prepare lesson"));
  label->setText(bundle.localizedString("TeacherCompactPlaceholder"));
}

void TeacherPlaceholderViewController::menuButtonPressed() { revealSideMenu(*this); }

}  // namespace brenvold
