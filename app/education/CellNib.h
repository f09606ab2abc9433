// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/Nib.h"

namespace brenvold {

/// Registers the interface file named after a view class: a new view of the class (its constructor
/// builds the file's views and frame), then its `awakeFromNib` when it has one.
template <class ViewClass>
void registerViewNib() {
  platform::ui::Nib::registerNib(ViewClass::typeName, [] {
    auto view = std::make_shared<ViewClass>();
    if constexpr (requires { view->awakeFromNib(); }) view->awakeFromNib();
    return platform::ui::Nib::TopLevelObjects{view};
  });
}

}  // namespace brenvold
