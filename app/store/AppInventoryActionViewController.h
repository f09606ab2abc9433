// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>

#include "app/catalog/ApplicationActionHandler.h"
#include "app/session/ApplicationActionType.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class AppVersionModel;
class CatalogSession;

/// The store's approve or reject screen: opened modally in a navigation controller with a version
/// and the action (Approve or Reject), it runs the action through the action handler each time it
/// is shown, and the handler embeds the review form in `containerView()`.
class AppInventoryActionViewController : public platform::ui::ViewController, public ApplicationActionEmbeddingView {
 public:
  /// Runs the action through the handler of `session`.
  explicit AppInventoryActionViewController(std::shared_ptr<CatalogSession> session) : session_(std::move(session)) {}

  std::shared_ptr<AppVersionModel> app;
  std::optional<ApplicationActionType> action;

  std::shared_ptr<platform::ui::View> containerView() const override { return containerView_; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void cancelButtonPressed();

 private:
  std::shared_ptr<CatalogSession> session_;
  std::shared_ptr<platform::ui::View> containerView_ = std::make_shared<platform::ui::View>();
};

}  // namespace brenvold
