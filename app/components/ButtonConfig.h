// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

namespace brenvold {

/// The content of a button row: its title and the operation it runs. `selector` names the
/// operation; the row's button answers to it as its accessibility identifier.
struct ButtonConfig {
  std::string title;
  std::string selector;
  std::function<void()> perform;
};

}  // namespace brenvold
