// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/AttributedString.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// The full, styled changelog of an app version, opened modally in a navigation controller. Always
/// shows the changelog from its top.
class AppInventoryChangelogContinueReadingViewController : public platform::ui::ViewController {
 public:
  std::shared_ptr<platform::ui::TextView> changelogTextView = std::make_shared<platform::ui::TextView>();
  /// The opener's rendered changelog, if any.
  std::optional<platform::AttributedString> changelogText;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void cancelButtonPressed();
};

}  // namespace brenvold
