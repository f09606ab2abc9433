// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

namespace brenvold {

/// The placeholder of an app without icon.
inline constexpr const char* kNoIconImageName = "ic_list_noicon.png";

/// A view of a cell's interface file: made with its frame and identifier and put into the cell's
/// content view.
template <class ViewClass>
std::shared_ptr<ViewClass> addCellSubview(platform::ui::CollectionViewCell& cell, platform::ui::Rect frame,
                                          const std::string& identifier) {
  auto view = std::make_shared<ViewClass>();
  view->setFrame(frame);
  view->setAccessibilityIdentifier(identifier);
  cell.contentView()->addSubview(view);
  return view;
}

}  // namespace brenvold
