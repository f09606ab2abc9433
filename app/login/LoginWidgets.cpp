// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginWidgets.h"

#include "app/support/StringHelpers.h"
#include "platform/foundation/AttributedString.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

using platform::ui::Keyboard;

// MARK: KeyboardHelper

KeyboardHelper::KeyboardHelper(std::shared_ptr<platform::ui::LayoutConstraint> constraint,
                               std::weak_ptr<platform::ui::View> parentView, double margin)
    : constraint_(std::move(constraint)), margin_(margin), parentView_(std::move(parentView)) {
  // Both callbacks hold the bare this pointer, so the helper has to stay at the same address while
  // they are registered. The tokens are kept as members for as long as the helper needs the
  // notifications.
  auto& center = platform::NotificationCenter::defaultCenter();
  showToken_ = center.addObserver(Keyboard::willShowNotification, nullptr,
                                  [this](const platform::Notification& n) { keyboardWillShowWithNotification(n); });
  hideToken_ = center.addObserver(Keyboard::willHideNotification, nullptr,
                                  [this](const platform::Notification& n) { keyboardWillHideWithNotification(n); });
}

void KeyboardHelper::keyboardWillShowWithNotification(const platform::Notification& notification) {
  // A notification without an end frame counts as height 0, which leaves just the margin. With a
  // keyboard 300 high and a margin of 20 the constant becomes 320.
  auto frame = Keyboard::frame(notification.userInfo, Keyboard::frameEndUserInfoKey);
  if (constraint_) constraint_->setConstant((frame ? frame->size.height : 0) + margin_);
  animate(notification);
}

void KeyboardHelper::keyboardWillHideWithNotification(const platform::Notification& notification) {
  // Hiding drops the margin as well: the constant goes to 0, not to margin_.
  if (constraint_) constraint_->setConstant(0);
  animate(notification);
}

// Runs the layout pass with the keyboard's own duration and curve. Callers set the constant first;
// the layout inside the animation block is what turns that change into movement.
void KeyboardHelper::animate(const platform::Notification& notification) {
  const auto& info = notification.userInfo;
  auto number = [&info](const char* key) -> double {
    // The checks run from left to right, so the key is read only once it is known to exist and to
    // hold a number. Anything else gives 0, that is, no duration and curve 0.
    if (!info.is_object() || !info.contains(key) || !info[key].is_number()) return 0;
    return info[key].get<double>();
  };
  double duration = number(Keyboard::animationDurationUserInfoKey);
  auto curve = static_cast<unsigned>(number(Keyboard::animationCurveUserInfoKey));
  // The block gets its own weak copy, so it neither keeps the parent view alive nor reaches back
  // into this helper.
  auto parent = parentView_;
  // The options argument takes the curve in the bits from 16 upwards: curve 3 is passed as 196608.
  platform::ui::View::animate(duration, 0, curve << 16, [parent] {
    if (auto view = parent.lock()) view->layoutIfNeeded();
  });
}

// MARK: AlertsHelper

AlertsHelper::AlertsHelper(std::weak_ptr<platform::ui::ViewController> parent) : parent_(std::move(parent)) {
  // Registered once for the helper, not once per alert; onForeground decides whether there is an
  // alert to act on.
  foregroundToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::ui::Application::willEnterForegroundNotification, nullptr,
      [this](const platform::Notification&) { onForeground(); });
}

void AlertsHelper::showRetryAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
                                  const std::function<void()>& action) {
  using platform::ui::AlertAction;
  auto alert =
      std::make_shared<platform::ui::AlertController>(title, message, platform::ui::AlertController::Style::alert);
  // The alert can outlive the helper, so its action checks this weak flag before touching
  // presented_. The retry itself is captured by value and runs even when the helper is gone.
  std::weak_ptr<bool> alive = alive_;
  alert->addAction(std::make_shared<AlertAction>(localizedStringForKey("Retry"), AlertAction::Style::default_,
                                                 [this, alive, action](AlertAction&) {
                                                   // The record is cleared before the retry runs. A
                                                   // retry that fails at once may show a new alert, and
                                                   // clearing afterwards would wipe out that alert's
                                                   // record.
                                                   if (alive.lock()) presented_.reset();
                                                   if (action) action();
                                                 }));
  if (auto parent = parent_.lock()) parent->present(alert, true);
  presented_ = Presented{alert, action};
}

void AlertsHelper::onForeground() {
  auto parent = parent_.lock();
  // Acts only while the recorded alert is what the parent is presenting. If it was closed or
  // something else is presented, coming to the foreground must not dismiss that or start a retry.
  if (!presented_ || !parent || parent->presentedViewController() != presented_->alert) return;
  std::weak_ptr<bool> alive = alive_;
  // Copied out because the completion clears presented_, which owns the stored function, before it
  // calls the retry.
  auto retry = presented_->onForeground;
  parent->dismiss(false, [this, alive, retry] {
    // Unlike the button's action, this path does not retry once the helper is gone.
    if (!alive.lock()) return;
    presented_.reset();
    if (retry) retry();
  });
}

// MARK: AsyncButton and its indicator

void AutoActivityIndicatorView::didMoveToWindow() {
  ActivityIndicatorView::didMoveToWindow();
  // Restarted on each window change, so the indicator is already turning when its owner unhides
  // it.
  startAnimating();
}

// Creates the indicator without attaching it: indicator() can be used at once, but nothing is
// visible in the button until awakeFromNib has run.
AsyncButton::AsyncButton(platform::ui::Rect frame)
    : Button(ButtonType::custom, frame),
      indicator_(std::make_shared<AutoActivityIndicatorView>(platform::ui::ActivityIndicatorView::Style::gray)) {}

void AsyncButton::awakeFromNib() {
  // Must be off before the anchors are activated, or constraints derived from the frame would
  // conflict with them.
  indicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The indicator has to be in the button's view tree before constraints between the two are
  // activated.
  addSubview(indicator_);
  platform::ui::LayoutConstraint::activate({
      indicator_->leadingAnchor().constraintEqualTo(leadingAnchor(), 8),
      centerYAnchor().constraintEqualTo(indicator_->centerYAnchor()),
  });
}

// MARK: SharedDeviceLabel

void SharedDeviceLabel::awakeFromNib() { setHidden(true); }

void SharedDeviceLabel::setOrganization(std::optional<std::string> organization) {
  // The value starts out empty, so a first call without an organization returns here and the label
  // relies on awakeFromNib having hidden it.
  if (organization == organization_) return;
  organization_ = std::move(organization);
  update();
}

void SharedDeviceLabel::update() {
  if (!organization_) {
    setHidden(true);
    return;
  }
  using platform::AttributedString;
  using platform::Font;
  using platform::TextAttributes;
  auto line = [](const std::string& text, Font font) {
    TextAttributes attributes;
    attributes.font = std::move(font);
    return AttributedString(text + "\n", attributes);
  };
  AttributedString text = line(platform::ui::Device::current().name, Font::systemFont(14));
  text.append(line(localizedStringForKey("Brenvold Shared Device"), Font::boldSystemFont(16)));
  text.append(line(*organization_, Font::systemFont(15)));
  TextAttributes paragraph;
  paragraph.lineSpacing = 1.6;
  paragraph.alignment = platform::TextAlignment::center;
  // Applied after the three lines are joined, so spacing and alignment cover the whole text while
  // each line brings its own font.
  text.addAttributes(paragraph);
  setAttributedText(std::move(text));
  setHidden(false);
}

// MARK: shake

void shake(platform::ui::View& view) {
  platform::ui::BasicAnimation animation;
  animation.keyPath = "position";
  animation.timingFunction = "easeInEaseOut";
  animation.duration = 0.07;
  animation.repeatCount = 3;
  animation.autoreverses = true;
  auto center = view.center();
  // The swing is 4 points to either side: a centre at x = 100 moves between 96 and 104. Three runs
  // of 0.07 seconds out and 0.07 back take 0.42 seconds. Only the layer animates; the view's
  // centre is not changed, so it rests where it began.
  animation.fromValue = platform::ui::Point{center.x - 4, center.y};
  animation.toValue = platform::ui::Point{center.x + 4, center.y};
  view.layer().addAnimation(std::move(animation), "position");
}

}  // namespace brenvold
