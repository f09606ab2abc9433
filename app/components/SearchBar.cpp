// SPDX-License-Identifier: Apache-2.0
#include "app/components/SearchBar.h"

#include <functional>

#include "platform/ui/TextField.h"

namespace brenvold {
namespace {

// Pins a search bar to a fixed vertical position and styles the text fields inside a bar. A
// yOrigin_ other than 0 replaces the y of each frame given to setFrame. The styling functions find
// the fields by walking the view tree two levels down, so they accept a plain view; a field found
// at the first level is not searched further.
void forEachSearchField(platform::ui::View& bar, const std::function<void(platform::ui::TextField&)>& apply) {
  for (const auto& subview : bar.subviews()) {
    if (auto* field = dynamic_cast<platform::ui::TextField*>(subview.get())) {
      apply(*field);
      continue;
    }
    for (const auto& nested : subview->subviews()) {
      if (auto* field = dynamic_cast<platform::ui::TextField*>(nested.get())) apply(*field);
    }
  }
}

}  // namespace

void SearchBar::setYOrigin(float yOrigin) {
  if (yOrigin == yOrigin_) return;
  yOrigin_ = yOrigin;
  // Sends the current frame through setFrame again so that the new origin takes effect at once.
  // With 0 the bar keeps its present y until another frame is set.
  setFrame(frame());
}

void SearchBar::setFrame(platform::ui::Rect frame) {
  if (yOrigin_ != 0) frame.origin.y = yOrigin_;
  platform::ui::SearchBar::setFrame(frame);
}

void setReturnKeyDone(platform::ui::View& searchBar) {
  forEachSearchField(searchBar, [](platform::ui::TextField& field) {
    field.setReturnKeyType(platform::ui::ReturnKeyType::done);
    field.setEnablesReturnKeyAutomatically(false);
  });
}

void setBorder(platform::ui::View& searchBar) {
  forEachSearchField(searchBar, [](platform::ui::TextField& field) {
    field.layer().borderWidth = 1;
    field.layer().borderColor = platform::Color::white(224.0 / 255);
    field.layer().cornerRadius = 4;
  });
}

}  // namespace brenvold
