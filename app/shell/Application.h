// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/ui/Application.h"

namespace brenvold {

/// The application object: the platform's, except that store links ("itms:") always count as
/// openable.
class Application : public platform::ui::Application {
 public:
  /// Yes at once for the scheme "itms" (exact case); the platform's answer for anything else.
  bool canOpenURL(const std::string& url) const override;
};

}  // namespace brenvold
