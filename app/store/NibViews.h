// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Nib.h"

namespace brenvold {

/// Registers the interface file `name` as the views `build` makes.
template <class T>
void registerViewNib(const std::string& name, std::function<std::shared_ptr<T>()> build) {
  platform::ui::Nib::registerNib(name, [build] { return platform::ui::Nib::TopLevelObjects{build()}; });
}

/// The first view of the interface file `name` (registered with `build` when it is not yet), or a
/// view from `build` when the file holds no view of that class.
template <class T>
std::shared_ptr<T> viewFromNib(const std::string& name, std::function<std::shared_ptr<T>()> build) {
  if (!platform::ui::Nib::exists(name)) registerViewNib<T>(name, build);
  const auto objects = platform::ui::Nib::instantiate(name);
  auto view = objects && !objects->empty() ? std::dynamic_pointer_cast<T>(objects->front()) : nullptr;
  return view ? view : build();
}

}  // namespace brenvold
