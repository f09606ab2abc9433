// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "app/login/LoginCoordinator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// The notice of what data the application collects. "Agree" is the only way out; with "Don't show
/// again" on, the notice comes back only when its text changes.
class DataCollectionViewController : public platform::ui::ViewController {
 public:
  /// Success only: the screen reports no failure.
  using Finished = std::function<void(bool success)>;
  static constexpr const char* kSegueIdentifier = "DataCollectionViewController";

  explicit DataCollectionViewController(std::shared_ptr<LoginCoordinator> session) : session_(std::move(session)) {}

  std::shared_ptr<platform::ui::TextView> collectedDataTextView = std::make_shared<platform::ui::TextView>();
  std::shared_ptr<platform::ui::Switch> dontShowAgainSwitch = std::make_shared<platform::ui::Switch>();
  std::shared_ptr<platform::ui::Label> dontShowAgainLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Button> agreeButton = std::make_shared<platform::ui::Button>();
  Finished onFinished;
  std::weak_ptr<platform::ui::ViewController> loginViewController;

  /// The session state the notice reads and marks; the login session's when not set.
  std::shared_ptr<NewerSession> dataManagerModern;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void agreeButtonPressed();

 private:
  std::shared_ptr<NewerSession> modern() const;

  std::shared_ptr<LoginCoordinator> session_;
};

}  // namespace brenvold
