// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// The text of the resource "Acknowledgements.markdown"; none when it is missing or unreadable.
std::optional<std::string> loadAcknowledgements();

/// The licence notices of the components in the application, rendered from the acknowledgements
/// Markdown. The scroll position is kept as a fraction across size changes.
class SoftwareLicensesViewController : public platform::ui::ViewController {
 public:
  static constexpr const char* fallbackText = "Could not load software licenses from resource";

  double percentOfScroll = 0;
  std::shared_ptr<platform::ui::TextView> textView = std::make_shared<platform::ui::TextView>();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillTransitionToSize(platform::ui::Size size) override;
};

}  // namespace brenvold
