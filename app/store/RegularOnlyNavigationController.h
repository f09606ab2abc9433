// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/components/ShellNavigation.h"
#include "platform/ui/CollectionView.h"

namespace brenvold {

/// Shows its first screen only in a regular width; in a compact (or unspecified) width a
/// placeholder screen from its storyboard stands alone in its stack.
class RegularOnlyNavigationController : public BVBlackNavigationController {
 public:
  using BVBlackNavigationController::BVBlackNavigationController;

  const std::optional<std::string>& placeholderViewControllerIdentifier() const { return placeholderIdentifier_; }
  void setPlaceholderViewControllerIdentifier(std::optional<std::string> identifier) {
    placeholderIdentifier_ = std::move(identifier);
  }
  /// The storyboard's scene of the identifier with its view loaded, else `originalViewController()`.
  virtual std::shared_ptr<platform::ui::ViewController> placeholderViewController();
  /// The first screen of the stack at first use.
  virtual std::shared_ptr<platform::ui::ViewController> originalViewController();
  virtual void updateViewControllers();

  void viewDidLoad() override;
  void traitCollectionDidChange(const std::optional<platform::ui::TraitCollection>& previous) override;

 private:
  std::optional<std::string> placeholderIdentifier_;
  std::shared_ptr<platform::ui::ViewController> placeholder_;
  std::shared_ptr<platform::ui::ViewController> original_;
};

}  // namespace brenvold
