// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/RequestAppViewController.h"

#include <cmath>

#include "app/components/GrayscaleAlertView.h"
#include "app/components/ShellConfiguration.h"
#include "app/session/PublicAppModel.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"

namespace brenvold {

namespace {

using platform::ui::Rect;

// Lets the user send a request for a store app and waits for the answer. initWithPublicApplication
// creates the form, and setup hides the app's own request button, fills the navigation bar and
// starts observing; loadView builds the controls later. Send runs onSave, which starts the request
// on the model and turns sending on. The answer arrives as a notification in appRequested, which
// turns sending off and then closes the form or shows an alert. sending_ links these two halves,
// and publicAppModel_ is non-null from creation on, which the other methods rely on.
constexpr double kHeaderHeight = 80;

}  // namespace

// A null app gives no form, so setup can use the model unchecked. setup runs only once a
// shared_ptr owns the form, because it calls shared_from_this, which cannot work inside the
// constructor.
std::shared_ptr<RequestAppViewController> RequestAppViewController::initWithPublicApplication(
    const std::shared_ptr<PublicAppModel>& app,
    const std::shared_ptr<RequestAppViewControllerEmbeddingView>& embeddingView) {
  if (!app) return nullptr;
  std::shared_ptr<RequestAppViewController> form(new RequestAppViewController());
  form->publicAppModel_ = app;
  form->embeddingView_ = embeddingView;
  form->setup();
  return form;
}

void RequestAppViewController::setup() {
  publicAppModel_->setShowRequestButton(false);
  setTitle(localizedStringForKey("Request"));
  using platform::ui::BarButtonItem;
  navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
      localizedStringForKey("Cancel"), BarButtonItem::Style::done, [this] { onCancel(); }));
  navigationItem()->setRightBarButtonItem(
      std::make_shared<BarButtonItem>(localizedStringForKey("Send"), BarButtonItem::Style::done, [this] { onSave(); }));
  auto& center = platform::NotificationCenter::defaultCenter();
  // The observers hold the form weakly: the form keeps their tokens, and a strong capture could
  // keep the form alive for as long as they stay registered.
  const std::weak_ptr<RequestAppViewController> weak =
      std::static_pointer_cast<RequestAppViewController>(shared_from_this());
  requestedToken_ = center.addObserver(PublicAppModel::kRequestedNotification, nullptr, [weak](const auto& note) {
    if (const auto self = weak.lock()) self->appRequested(note);
  });
  keyboardShowToken_ =
      center.addObserver(platform::ui::Keyboard::willShowNotification, nullptr, [weak](const auto& note) {
        if (const auto self = weak.lock()) self->keyboardWillShow(note);
      });
  keyboardHideToken_ = center.addObserver(platform::ui::Keyboard::willHideNotification, nullptr, [weak](const auto&) {
    if (const auto self = weak.lock()) self->keyboardWillHide();
  });
}

// A null app leaves the form as it is. The button is hidden on the new model before the row is
// refilled, since the row reads that flag while filling. With no view yet, loadView fills the row
// later.
void RequestAppViewController::reinitWithApplication(const std::shared_ptr<PublicAppModel>& app) {
  if (!app) return;
  publicAppModel_ = app;
  publicAppModel_->setShowRequestButton(false);
  if (isViewLoaded()) showApplication();
}

void RequestAppViewController::loadView() {
  ViewController::loadView();
  view()->setBackgroundColor(platform::Color::white(250 / 255.0));
  const auto strip = addTabBarForDarkTheme(*this);
  const double top = strip ? strip->frame().height() : 0;
  const double width = view()->bounds().size.width;
  topHeaderView->setAccessibilityIdentifier("cell");
  topHeaderView->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth);
  topHeaderView->setOpenApplicationEnabled(true);
  // The row reaches one point past each side: a width of 320 gives a row from -1 to 321.
  topHeaderView->setFrame(Rect(-1, top, width + 2, kHeaderHeight));
  view()->addSubview(topHeaderView);

  commentTextView->setAccessibilityIdentifier("comment");
  // The comment takes what is left under the strip and the row: with a strip of 44 in a view 480
  // high it starts at 124 and is 356 high.
  commentTextView->setFrame(Rect(0, top + kHeaderHeight, width, view()->bounds().size.height - top - kHeaderHeight));
  commentTextView->setContentInset({-5, -2, 5, 2});
  commentTextView->setTextColor(platform::Color::white(60 / 255.0));
  commentTextView->setAutocorrectionType(platform::ui::AutocorrectionType::no);
  commentTextView->setAutocapitalizationType(platform::ui::AutocapitalizationType::sentences);
  commentTextView->setEnablesReturnKeyAutomatically(true);
  commentTextView->setDelegate(std::static_pointer_cast<RequestAppViewController>(shared_from_this()));
  view()->addSubview(commentTextView);

  commentPlaceholderLabel->setTextColor(platform::Color::white(192 / 255.0));
  commentPlaceholderLabel->setText(
      stringWithFormat("%@ (%@)", {localizedStringForKey("RequestComment"), localizedStringForKey("optional")}));
  commentTextView->addSubview(commentPlaceholderLabel);

  activityIndicator->setHidesWhenStopped(true);
  view()->addSubview(activityIndicator);
  showApplication();
  // Sets the placeholder's first state; later changes come through textViewDidChange.
  validate();
}

// A public app's row shows no category.
void RequestAppViewController::showApplication() { topHeaderView->setApplication(publicAppModel_, false); }

void RequestAppViewController::viewWillLayoutSubviews() {
  const auto bounds = view()->bounds();
  auto header = topHeaderView->frame();
  topHeaderView->setFrame(Rect(-1, header.origin.y, bounds.size.width + 2, kHeaderHeight));
  // Keeps the text's top edge on a whole point: a row at 44.5 ends at 124.5, and the text starts
  // at 124.
  const double top = std::trunc(header.origin.y + kHeaderHeight);
  commentTextView->setFrame(Rect(0, top, bounds.size.width, bounds.size.height - top));
  const auto size = activityIndicator->frame().size;
  activityIndicator->setFrame(
      Rect((bounds.size.width - size.width) / 2, (bounds.size.height - size.height) / 2, size.width, size.height));
}

void RequestAppViewController::validate() { commentPlaceholderLabel->setHidden(!commentTextView->text().empty()); }

void RequestAppViewController::textViewDidChange(platform::ui::TextView&) { validate(); }

void RequestAppViewController::setSending(bool sending) {
  sending_ = sending;
  // This blocks the comment and the row; the bar items lie outside this view, so they are disabled
  // one by one below.
  view()->setUserInteractionEnabled(!sending);
  if (sending) {
    activityIndicator->startAnimating();
  } else {
    activityIndicator->stopAnimating();
  }
  if (const auto embedding = embeddingView_.lock()) embedding->setIsSending(sending);
  for (const auto& item : {navigationItem()->leftBarButtonItem(), navigationItem()->rightBarButtonItem()}) {
    if (item) item->setEnabled(!sending);
  }
}

void RequestAppViewController::onSave() {
  loadViewIfNeeded();
  // A request that did not start has no answer to wait for.
  if (!publicAppModel_->requestAppWithComment(commentTextView->text())) return;
  setSending(true);
}

void RequestAppViewController::appRequested(const platform::Notification& notification) {
  // Notifications that arrive while nothing is being sent are ignored, so they can neither close
  // the form nor raise an alert.
  if (!sending_) return;
  setSending(false);
  const auto& info = notification.userInfo;
  // Anything but a string under "message" counts as no message. No message and no failure closes
  // the form; a message keeps it open and is shown; a failure without a message shows the
  // RequestFailed text.
  const std::string message = info.is_object() && info.contains("message") && info["message"].is_string()
                                  ? info["message"].get<std::string>()
                                  : "";
  const bool failed = info.is_object() && info.value("failed", false);
  if (message.empty() && !failed) {
    close();
    return;
  }
  showApplication();
  // A request that got no answer says so too, so that the user knows the form is free again.
  std::make_shared<GrayscaleAlertView>(localizedStringForKey("Hint"),
                                       message.empty() ? localizedStringForKey("RequestFailed") : message,
                                       std::weak_ptr<platform::ui::AlertViewDelegate>(), localizedStringForKey("OK"))
      ->show();
}

void RequestAppViewController::onCancel() { close(); }

// The embedding view is held weakly, so a form whose embedding view has gone closes like one that
// never had any.
void RequestAppViewController::close() { closeActionForm(*this, embeddingView_.lock() != nullptr); }

void RequestAppViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Undoes the hiding done in setup or reinitWithApplication for the app now shown, whichever way
  // the form was left.
  publicAppModel_->setShowRequestButton(true);
}

void RequestAppViewController::keyboardWillShow(const platform::Notification& notification) {
  // Observing starts in setup, so a keyboard notification can come before the view exists.
  if (!isViewLoaded()) return;
  const auto end = platform::ui::Keyboard::frame(notification.userInfo, platform::ui::Keyboard::frameEndUserInfoKey);
  if (!end) return;
  const auto keyboard = view()->convertFrom(*end, nullptr);
  auto frame = commentTextView->frame();
  // After the conversion both values are in the view's coordinates: a keyboard top at 264 and a
  // text top at 124 leave a height of 140.
  frame.size.height = keyboard.origin.y - frame.origin.y;
  commentTextView->setFrame(frame);
}

void RequestAppViewController::keyboardWillHide() {
  if (!isViewLoaded()) return;
  auto frame = commentTextView->frame();
  // Stretches the text back to the bottom of the view, as in the layout without a keyboard.
  frame.size.height = view()->bounds().size.height - frame.origin.y;
  commentTextView->setFrame(frame);
}

}  // namespace brenvold
