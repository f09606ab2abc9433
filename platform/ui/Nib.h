// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

/// Interface files by name: each registered factory builds the top-level objects of its file in
/// order. A top-level object that is not a view is a nullptr entry.
class Nib {
 public:
  using TopLevelObjects = std::vector<std::shared_ptr<View>>;
  using Factory = std::function<TopLevelObjects()>;

  static void registerNib(const std::string& name, Factory factory);
  /// The objects of a new instance; none when no file of that name is registered.
  static std::optional<TopLevelObjects> instantiate(const std::string& name);
  static bool exists(const std::string& name);
  static void resetForTesting();
};

}  // namespace platform::ui
