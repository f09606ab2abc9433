// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace brenvold {

class ShortcutItemHelper;

/// A screen that passes the quick-action helper on (the login screen hands it to the main
/// container).
class ShortcutItemHelperHolder {
 public:
  virtual ~ShortcutItemHelperHolder() = default;
  virtual void setShortcutItemHelper(std::shared_ptr<ShortcutItemHelper> helper) = 0;
};

}  // namespace brenvold
