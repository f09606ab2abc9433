// SPDX-License-Identifier: Apache-2.0
#include "app/login/SharedDeviceMainScreenController.h"

#include "app/config/Configuration.h"
#include "app/session/NewerSession.h"
#include "app/session/SessionNotifications.h"
#include "app/support/DeviceUtility.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "kit/devices/DeviceApi.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/SlidingViewController.h"

namespace brenvold {

using namespace platform::ui;

namespace {

// Shows who is signed in on a shared device and locks the menu and logout for a while when a
// sign-in countdown is pending. loadView builds the views and height constraints that viewDidLoad
// then fills and adjusts. Each appearance reads the session again and goes either to
// beginCountdown or straight to endCountdown. The countdown is a chain of two main-queue timers:
// beginCountdown, refreshPolicy, then endCountdown, which undoes every lock that beginCountdown
// set.
std::shared_ptr<LayoutConstraint> heightConstraint(const std::shared_ptr<View>& view, double height) {
  auto constraint =
      std::make_shared<LayoutConstraint>(view, LayoutAttribute::height, LayoutRelation::equal, std::weak_ptr<View>(),
                                         LayoutAttribute::notAnAttribute, 1, height);
  LayoutConstraint::activate({constraint});
  return constraint;
}

}  // namespace

// A session set from outside wins; otherwise the login session is asked on each call, so nothing
// is cached here.
std::shared_ptr<NewerSession> SharedDeviceMainScreenController::modern() const {
  return dataManagerModern ? dataManagerModern : session_->newerSession();
}

void SharedDeviceMainScreenController::loadView() {
  ViewController::loadView();
  menuButton->setAccessibilityIdentifier("menu");
  countdownView->addSubview(countdownTextView);
  countdownView->addSubview(loadingIndicator);
  countdownView->setHidden(true);
  infoView->addSubview(infoTextView);
  for (const auto& v :
       std::vector<std::shared_ptr<View>>{menuButton, logoImageView, sharedDeviceLabel, userLabel, deviceLabel,
                                          organizationLabel, countdownView, infoView, logoutButton}) {
    view()->addSubview(v);
  }
  // These constraints must exist before viewDidLoad, which changes their constants on small
  // screens. The values here are the ones for all other screens.
  viewHeightConstraint = heightConstraint(view(), 600);
  userNameHeightConstraint = heightConstraint(userLabel, 30);
  deviceNameHeightConstraint = heightConstraint(deviceLabel, 30);
  organizationNameHeightConstraint = heightConstraint(organizationLabel, 30);
}

void SharedDeviceMainScreenController::viewDidLoad() {
  styleLogoutButton();
  // Without a configured logo the image view is left as it is.
  if (auto configuration = session_->configuration(); configuration && configuration->loginLogo()) {
    logoImageView->setImage(Image::named(*configuration->loginLogo()));
  }
  countdownTextView->setText(localizedStringForKey("SharedDeviceCountdownText"));
  infoTextView->setText(localizedStringForKey("SharedDeviceInfoText"));
  if (DeviceUtility::runsOnIPhone5Resolution()) {
    viewHeightConstraint->setConstant(kSmallPhoneContentHeight);
    for (const auto& line : {userNameHeightConstraint, deviceNameHeightConstraint, organizationNameHeightConstraint}) {
      // Height 0 gives the space of the three lines back to the layout, since hiding a view does
      // not release its constraints. Together with the lower view height the content then fits the
      // short screen.
      line->setConstant(0);
    }
    for (const auto& label : {userLabel, deviceLabel, organizationLabel}) label->setHidden(true);
  }
  menuButton->addTarget(ControlEvent::touchUpInside, [this] { menuButtonPressed(); });
  logoutButton->addTarget(ControlEvent::touchUpInside, [this] { logout(); });
}

void SharedDeviceMainScreenController::styleLogoutButton() {
  const std::string title = localizedStringForKey("Logout from device");
  const std::vector<std::pair<unsigned, const char*>> states{{ControlState::normal, "LoginButtonNormal"},
                                                             {ControlState::disabled, "LoginButtonDisabled"},
                                                             {ControlState::highlighted, "LoginButtonHighlighted"}};
  // The title is set for each state along with its background, so the text stays the same while
  // the button is disabled or pressed.
  for (const auto& [state, image] : states) {
    logoutButton->setBackgroundImage(Image::named(image), state);
    logoutButton->setTitle(title, state);
  }
}

void SharedDeviceMainScreenController::viewWillAppear(bool) {
  sharedDeviceLabel->setText("Brenvold Shared Device");
  auto manager = modern();
  const auto& authorization = manager->currentAuthorization();
  // Authorization, user and organization may each be missing. The label concerned then gets no
  // text, rather than an icon with nothing behind it.
  const auto user = authorization ? authorization->user : nullptr;
  userLabel->setText(user ? std::optional<std::string>("\U0001F464 " + user->fullName()) : std::nullopt);
  deviceLabel->setText("\U0001F4F1 " + Device::current().name);
  const auto organization = authorization ? authorization->organization : nullptr;
  organizationLabel->setText(organization && organization->name
                                 ? std::optional<std::string>("\U0001F3EB " + *organization->name)
                                 : std::nullopt);
  // Asked on each appearance. The else branch also puts the controls into their normal state when
  // no countdown was ever started.
  if (manager->takeSharedLoginCountdown()) {
    beginCountdown();
  } else {
    endCountdown();
  }
}

void SharedDeviceMainScreenController::beginCountdown() {
  countdownView->setHidden(false);
  infoView->setHidden(true);
  loadingIndicator->startAnimating();
  menuButton->setEnabled(false);
  menuButton->setDisabledReason("the device is being set up for you; the menu and the logout follow in a moment");
  logoutButton->setEnabled(false);
  logoutButton->setHidden(true);
  // Besides this screen's own buttons, the sliding container's top view is blocked, so the menu
  // cannot be reached by touching or dragging there.
  setTopViewInteraction(false);
  // The task holds the screen weakly, so leaving it ends the chain instead of keeping it alive for
  // the timer. The cast is valid because weak_from_this refers to this very object.
  postToMainAfter(kCountdownStep, weak_from_this(),
                  [](ViewController& self) { static_cast<SharedDeviceMainScreenController&>(self).refreshPolicy(); });
}

void SharedDeviceMainScreenController::refreshPolicy() {
  const auto device = modern()->deviceRecord();
  if (device) {
    brenvoldkit::DevicePolicyRefresh refresh;
    refresh.refreshType = brenvoldkit::DevicePolicyRefresh::refreshTypes::fullPolicyChange;
    // The answer is ignored: the countdown does not wait for the refresh, and a failed request
    // does not prolong the lock.
    brenvoldkit::DeviceApi::refreshDevicePolicy(*device, refresh, [](auto) {});
  }
  // Ends on the timer also without a device record, so that the next person can sign in.
  postToMainAfter(kCountdownStep, [weak = weak_from_this()] {
    // Second step of the chain: 10 seconds before the refresh and 10 after it make 20 in all,
    // followed by the 1.5-second animation.
    auto self = std::static_pointer_cast<SharedDeviceMainScreenController>(weak.lock());
    if (!self) return;
    // From here the block holds the screen strongly, so it stays alive while the changes are
    // applied.
    View::animate(kEndAnimationDuration, [self] { self->endCountdown(); });
  });
}

// Safe to repeat, since it sets fixed values and does not depend on a countdown having run.
// Anything newly locked in beginCountdown has to be released here too.
void SharedDeviceMainScreenController::endCountdown() {
  loadingIndicator->stopAnimating();
  countdownView->setHidden(true);
  infoView->setHidden(false);
  menuButton->setEnabled(true);
  logoutButton->setHidden(false);
  logoutButton->setEnabled(true);
  setTopViewInteraction(true);
}

void SharedDeviceMainScreenController::setTopViewInteraction(bool enabled) {
  auto sliding = ancestor<SlidingViewController>();
  if (!sliding || !sliding->topViewController()) return;
  // Uses the view only if it is already loaded; toggling touches should not force a screen to
  // build its view.
  if (auto top = sliding->topViewController()->viewIfLoaded()) top->setUserInteractionEnabled(enabled);
}

void SharedDeviceMainScreenController::logout() {
  // This screen does not sign anyone out itself; the work is left to whoever observes the
  // notification.
  platform::NotificationCenter::defaultCenter().post(constBrenvoldLogoutNotification, this);
}

void SharedDeviceMainScreenController::menuButtonPressed() {
  // Outside a sliding container there is no menu to reveal, and the press does nothing.
  if (auto sliding = ancestor<SlidingViewController>()) sliding->anchorTopViewToRight(true);
}

}  // namespace brenvold
