// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/ui/Button.h"

namespace brenvold {

/// The action button of the catalogue's list rows: a titled pill, or a menu icon when a version
/// offers several actions.
class SelectAppActionButton : public platform::ui::Button {
 public:
  using Rect = platform::ui::Rect;
  using Size = platform::ui::Size;
  using EdgeInsets = platform::ui::EdgeInsets;

  explicit SelectAppActionButton(Rect frame = {});

  /// Menu: the menu icon without title or background; else the pill background pictures.
  void showButtonAsMenu(bool menu);
  bool isShownAsMenu() const { return menu_; }
  EdgeInsets backgroundEdgeInsets() const { return backgroundEdgeInsets_; }
  void setBackgroundEdgeInsets(EdgeInsets insets) { backgroundEdgeInsets_ = insets; }

  /// The title's alpha: 0 hides it while an action runs.
  void setTitleAlpha(double alpha);
  double titleAlpha() const { return titleAlpha_; }

  /// Ten points wider when a picture is shown.
  Size sizeThatFits(Size size) const override;
  /// The picture at the right edge (5 points in on a tablet, 10 on a phone), centred vertically.
  Rect imageRectForContentRect(Rect contentRect) const;
  /// The bounds less `backgroundEdgeInsets`.
  Rect backgroundRectForBounds(Rect bounds) const;

  /// The menu look shows as "menu"; an invisible title (while an action runs) is left out.
  std::string screenText() const override;

 private:
  bool menu_ = false;
  double titleAlpha_ = 1;
  EdgeInsets backgroundEdgeInsets_{15, 2, 15, 2};
};

}  // namespace brenvold
