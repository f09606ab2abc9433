// SPDX-License-Identifier: Apache-2.0
#include "app/login/DataCollectionViewController.h"

#include <utility>

#include "app/components/MarkdownText.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/session/NewerSession.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

using namespace platform::ui;

namespace {
// Shows the data collection notice and lets the login continue once the user has agreed and the
// screen has gone. The text is rendered anew at each appearance, from the session state that
// modern() picks. Agreeing marks the notice and dismisses the screen, and the disappearance then
// runs onFinished and wakes the login screen.
constexpr double kNoticeFontGrowth = 5;
constexpr double kNoticeLineSpacingGrowth = 3;
constexpr std::uint32_t kDefaultSecondaryTint = 0x45A4FF;
}  // namespace

std::shared_ptr<NewerSession> DataCollectionViewController::modern() const {
  return dataManagerModern ? dataManagerModern : session_->newerSession();
}

void DataCollectionViewController::loadView() {
  ViewController::loadView();
  dontShowAgainSwitch->setAccessibilityIdentifier("dontShowAgain");
  for (const auto& v : std::vector<std::shared_ptr<View>>{collectedDataTextView, dontShowAgainLabel,
                                                          dontShowAgainSwitch, agreeButton}) {
    view()->addSubview(v);
  }
}

void DataCollectionViewController::viewDidLoad() {
  // Keeps the user from swiping the sheet away without agreeing.
  setModalInPresentation(true);
  agreeButton->setTitle(localizedStringForKey("Agree"));
  dontShowAgainLabel->setText(localizedStringForKey("Don't show again"));
  setTitle(localizedStringForKey("Collected Data"));
  auto configuration = session_->configuration();
  const auto tint = configuration ? configuration->secondaryTintColor() : colorWithRGBHex(kDefaultSecondaryTint);
  agreeButton->setBackgroundColor(tint);
  dontShowAgainSwitch->setOnTintColor(tint);
  agreeButton->addTarget(ControlEvent::touchUpInside, [this] { agreeButtonPressed(); });
}

void DataCollectionViewController::viewWillAppear(bool) {
  dontShowAgainSwitch->setOn(false);
  auto rendered = renderMarkdown(modern()->dataCollectionText());
  // If the Markdown cannot be rendered, the text view keeps its earlier content and the button
  // still works.
  if (!rendered.ok()) return;
  platform::AttributedString text = rendered.value();
  increaseFontSize(text, kNoticeFontGrowth);
  increaseLineSpacing(text, kNoticeLineSpacingGrowth);
  collectedDataTextView->setAttributedText(std::move(text));
}

void DataCollectionViewController::agreeButtonPressed() {
  // Marked before the dismissal, because viewDidDisappear continues the login, which should find
  // the notice already agreed to.
  modern()->dataCollectionNoticeAgreed(dontShowAgainSwitch->isOn());
  dismiss(true);
}

void DataCollectionViewController::viewDidDisappear(bool animated) {
  // Once: the login it continues must not run twice.
  if (auto finished = std::exchange(onFinished, nullptr)) finished(true);
  // Posted after onFinished has run; the weak reference lets the login screen go in the meantime.
  postToMain(loginViewController, [animated](platform::ui::ViewController& screen) { screen.viewDidAppear(animated); });
}

}  // namespace brenvold
