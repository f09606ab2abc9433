// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/login/LoginCoordinator.h"
#include "kit/accounts/Term.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// Shows a term of use the server wants accepted; its one result goes to `input.onFinished`: true
/// on confirmation, false when the screen goes away otherwise.
class ShowTermsViewController : public platform::ui::ViewController {
 public:
  // Callback and term arrive as one value, so once `input` is set both are there together;
  // `onFinished` may still be an empty function, and calling an empty std::function throws.
  struct Input {
    std::function<void(bool)> onFinished;
    brenvoldkit::Term term;
  };

  static constexpr const char* kSegueIdentifier = "TermsViewController";

  // Takes shared ownership, so the coordinator lives at least as long as the screen.
  explicit ShowTermsViewController(std::shared_ptr<LoginCoordinator> session) : session_(std::move(session)) {}

  // The views are made with the object, not in loadView(), so they can be reached before the
  // screen's view is loaded.
  std::shared_ptr<platform::ui::View> termContainerView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::Label> acceptLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Switch> acceptSwitch = std::make_shared<platform::ui::Switch>();
  std::shared_ptr<platform::ui::Button> cancelButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::Button> confirmButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::TextView> textView = std::make_shared<platform::ui::TextView>();
  std::shared_ptr<platform::ui::ActivityIndicatorView> termLoadingActivityIndicator =
      std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorView::Style::gray);

  // Empty after construction, because the constructor takes the session alone; it has to be
  // assigned separately.
  std::optional<Input> input;
  std::optional<std::string> termType;
  // Unset differs from version 0, so test has_value() and not the number.
  std::optional<std::int64_t> termVersion;
  std::optional<std::string> termText;
  // Can set a version but not clear one; clearing means resetting `termVersion` itself.
  void setTermVersionTo(std::int64_t version) { termVersion = version; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // Virtual, so a subclass can replace how the term is shown, while the three handlers below stay
  // fixed.
  virtual void showTerm();
  void acceptSwitchStateChanged();
  void confirmButtonPressed();
  void cancelButtonPressed();

 private:
  std::shared_ptr<LoginCoordinator> session_;
};

}  // namespace brenvold
