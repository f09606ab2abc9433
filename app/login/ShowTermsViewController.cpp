// SPDX-License-Identifier: Apache-2.0
#include "app/login/ShowTermsViewController.h"

#include "app/components/MarkdownText.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/NavigationController.h"

namespace brenvold {

using namespace platform::ui;

namespace {
// Shows a term of use and reports the user's decision once through the callback in input. showTerm
// unlocks the switch only after the text is rendered, and the switch in turn unlocks the confirm
// button. Whoever reports first empties input: confirming reports true, while any other way of
// leaving reports false from viewDidDisappear. Both buttons also record in the session whether the
// user counts as logged out.
constexpr double kTermFontGrowth = 4;
}

void ShowTermsViewController::loadView() {
  ViewController::loadView();
  acceptLabel->setText(localizedStringForKey("Accept terms of use"));
  acceptSwitch->setAccessibilityIdentifier("accept");
  cancelButton->setTitle(localizedStringForKey("Cancel"));
  confirmButton->setTitle(localizedStringForKey("Confirm"));
  termContainerView->addSubview(textView);
  for (const auto& v : std::vector<std::shared_ptr<View>>{termContainerView, termLoadingActivityIndicator, acceptLabel,
                                                          acceptSwitch, cancelButton, confirmButton}) {
    view()->addSubview(v);
  }
}

void ShowTermsViewController::viewDidLoad() {
  if (input) {
    // Copied out of input, because input is given up with the result while showTerm may run again
    // on a later appearance.
    termType = input->term.type;
    termVersion = input->term.version;
    termText = input->term.text;
  }
  termLoadingActivityIndicator->startAnimating();
  acceptSwitch->addTarget(ControlEvent::valueChanged, [this] { acceptSwitchStateChanged(); });
  confirmButton->addTarget(ControlEvent::touchUpInside, [this] { confirmButtonPressed(); });
  cancelButton->addTarget(ControlEvent::touchUpInside, [this] { cancelButtonPressed(); });
}

void ShowTermsViewController::viewWillAppear(bool) { showTerm(); }

void ShowTermsViewController::showTerm() {
  acceptSwitch->setEnabled(false);
  confirmButton->setEnabled(false);
  termLoadingActivityIndicator->startAnimating();
  // Without text, or if rendering fails below, the indicator keeps turning and both controls stay
  // disabled, so a term that was not shown cannot be accepted.
  if (!termText) return;
  auto rendered = renderMarkdown(*termText);
  if (!rendered.ok()) return;
  platform::AttributedString text = rendered.value();
  increaseFontSize(text, kTermFontGrowth);
  textView->setAttributedText(std::move(text));
  termLoadingActivityIndicator->stopAnimating();
  acceptSwitch->setEnabled(true);
}

void ShowTermsViewController::acceptSwitchStateChanged() { confirmButton->setEnabled(acceptSwitch->isOn()); }

void ShowTermsViewController::confirmButtonPressed() {
  if (!acceptSwitch->isOn()) return;
  // Set before the callback, so that code continuing the login from there already sees the new
  // flag.
  session_->setUserHasLoggedOut(false);
  // Cleared before the call, so that whatever the callback does, no second result follows.
  auto finished = std::move(input);
  input.reset();
  if (finished && finished->onFinished) finished->onFinished(true);
  if (auto nav = navigationController()) nav->popViewController(true);
}

void ShowTermsViewController::cancelButtonPressed() {
  session_->setUserHasLoggedOut(true);
  // No result is sent here. Popping makes the screen disappear, and viewDidDisappear then reports
  // false because input is still set.
  if (auto nav = navigationController()) nav->popViewController(true);
}

void ShowTermsViewController::viewDidDisappear(bool) {
  acceptSwitch->setEnabled(false);
  confirmButton->setEnabled(false);
  // After a confirmation input is already empty, so the disappearance that follows the pop adds no
  // second result.
  if (!input) return;
  auto finished = std::move(input);
  input.reset();
  if (finished->onFinished) finished->onFinished(false);
}

}  // namespace brenvold
