// SPDX-License-Identifier: Apache-2.0
#include "app/components/NotificationView.h"

#include <algorithm>
#include <numbers>

#include "app/components/NotificationWindow.h"
#include "app/support/MainQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenText.h"

namespace brenvold {
namespace {

using platform::ui::Rect;
using platform::ui::Transform3D;
using platform::ui::View;

// Builds banner views and shows them one after another in the shared window, turning from one to
// the next with a flip. The notify functions put a banner in the window's queue, and
// `showNextNotification` takes it from there: it flips the banner in, then sets a timer that calls
// it again. A tap cancels that timer and makes the call at once. The queue, the current banner and
// the pending timer all live in the window, so the static functions share their state there.
constexpr double kFlipDuration = 0.8;
// 120 degrees is about 2.094 radians. It is past 90, so a view turned this far either way faces
// away from the viewer.
constexpr double kFlipAngle = 120 * std::numbers::pi / 180;

/// The flip's perspective: the platform's m34 of -1/200.
Transform3D flipTransform(double radians) {
  Transform3D perspective;
  perspective.m[2][3] = -0.005;
  return perspective.rotated(radians, 1, 0, 0);
}

// The clipping makes the corner radius cut the picture as well.
std::shared_ptr<platform::ui::ImageView> pictureView(const platform::ui::ImagePtr& picture, Rect frame) {
  auto view = std::make_shared<platform::ui::ImageView>(picture);
  view->setFrame(frame);
  view->layer().cornerRadius = 5;
  view->setClipsToBounds(true);
  return view;
}

// Both views of a flip need the same set-up to turn as one body. Being single-sided hides each of
// them while it faces away, so the outgoing view vanishes as it turns past edge-on.
void prepareForFlip(View& view) {
  view.layer().anchorPointZ = 11.547;
  view.layer().doubleSided = false;
  view.layer().zPosition = 2;
}

}  // namespace

// The constructor alone leaves the banner without subviews or tap handling, so banners are to be
// made here.
std::shared_ptr<NotificationView> NotificationView::make(Rect frame) {
  auto view = std::make_shared<NotificationView>(frame);
  view->buildContent();
  return view;
}

// Runs once per view: a second run would add another separator and another tap recognizer, and one
// tap would then be handled twice.
void NotificationView::buildContent() {
  namespace AutoresizingMask = platform::ui::AutoresizingMask;
  using platform::Font;
  double width = frame().width();
  contentView->setFrame({0, 0, width, frame().height()});
  contentView->setColors({platform::Color::whiteColor(), platform::Color::white(231 / 255.0)});
  contentView->layer().cornerRadius = 5;
  contentView->setClipsToBounds(true);
  contentView->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  addSubview(contentView);

  imageView->setFrame({6, 6, 29, 29});
  imageView->setContentMode(platform::ui::ContentMode::scaleAspectFill);
  imageView->layer().cornerRadius = 4;
  imageView->setClipsToBounds(true);
  contentView->addSubview(imageView);

  double x = imageView->frame().maxX() + 8;
  // Leaves 8 points free on the right. The image ends at 6 + 29 = 35, so the labels start at 43;
  // in a width of 320 they are 269 wide and end at 312.
  double labelWidth = width - 16 - imageView->frame().maxX();
  auto setUpLabel = [&](platform::ui::Label& label, Font font, double y) {
    // The line height is read before the font is moved into the label on the next line.
    label.setFrame({x, y, labelWidth, font.lineHeight()});
    label.setFont(std::move(font));
    label.setNumberOfLines(1);
    label.setTextAlignment(platform::TextAlignment::left);
    label.setLineBreakMode(platform::ui::LineBreakMode::byTruncatingTail);
    label.setBackgroundColor(platform::Color::clear());
  };
  setUpLabel(*textLabel, Font::boldSystemFont(14), 2);
  setUpLabel(*detailTextLabel, Font::systemFont(13), textLabel->frame().maxY());
  contentView->addSubview(textLabel);
  contentView->addSubview(detailTextLabel);

  // A line one point high along the bottom edge; the flexible top margin keeps it there when the
  // content's height changes.
  auto separator = std::make_shared<View>(Rect{0, contentView->frame().height() - 1, width, 1});
  separator->setBackgroundColor(platform::Color::white(248 / 255.0));
  separator->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin);
  contentView->addSubview(separator);

  // Captures `this` without owning it: a shared pointer would let the view keep itself alive
  // through its own recognizer.
  addGestureRecognizer(std::make_shared<platform::ui::GestureRecognizer>(
      platform::ui::GestureRecognizer::Kind::tap, [this](platform::ui::GestureRecognizer&) { handleTap(); }));
}

std::string NotificationView::screenText() const {
  using platform::ui::ScreenText;
  std::string out = ScreenText::quote(text().value_or(""));
  // An empty detail is left out just like a missing one.
  if (auto detail = detailText(); detail && !detail->empty()) out += " detail=" + ScreenText::quote(*detail);
  if (image()) out += " image=" + platform::ui::ImageView::describe(image());
  return out;
}

bool NotificationView::tap() {
  handleTap();
  return true;
}

std::shared_ptr<NotificationView> NotificationView::notifyWithText(std::optional<std::string> text,
                                                                   std::optional<std::string> detail,
                                                                   platform::ui::ImagePtr image, double duration) {
  auto window = NotificationWindow::shared();
  window->setHidden(false);
  auto view = make(window->bounds());
  view->setText(std::move(text));
  view->setDetailText(std::move(detail));
  view->setImage(std::move(image));
  view->duration = duration;
  window->notificationQueue.push_back(view);
  // With a banner already current, the new one only waits in the queue until
  // `showNextNotification` runs again.
  if (!window->currentNotification) showNextNotification();
  return view;
}

std::shared_ptr<NotificationView> NotificationView::notifyWithText(std::optional<std::string> text,
                                                                   std::optional<std::string> detail) {
  return notifyWithText(std::move(text), std::move(detail), nullptr, 2);
}

std::shared_ptr<NotificationView> NotificationView::notifyWithText(std::optional<std::string> text, double duration) {
  return notifyWithText(std::move(text), std::nullopt, nullptr, duration);
}

std::shared_ptr<NotificationView> NotificationView::notifyWithText(std::optional<std::string> text,
                                                                   std::optional<std::string> detail, double duration) {
  return notifyWithText(std::move(text), std::move(detail), nullptr, duration);
}

std::shared_ptr<NotificationView> NotificationView::notifyWithDetail(std::optional<std::string> detail,
                                                                     double duration) {
  auto icon = platform::ui::Image::named("Icon-29.png");
  if (!icon) icon = platform::ui::Image::named("Icon.png");
  return notifyWithText(platform::Bundle::main().displayName(), std::move(detail), icon, duration);
}

platform::ui::ImagePtr NotificationView::screenImageWithRect(Rect rect) {
  // Nothing is drawn here: the picture has the rectangle's size at the screen's scale.
  return std::make_shared<platform::ui::Image>(std::nullopt, rect.size, platform::ui::Screen::main().scale);
}

void NotificationView::showNextNotification() {
  auto window = NotificationWindow::shared();
  // The timer behind this handle has fired or been cancelled by now, so a later tap must not find
  // it.
  window->pendingShowNext.reset();
  auto picture = screenImageWithRect(window->frame());

  std::shared_ptr<View> outgoing = window->currentNotification;
  // With no banner up, the flip starts from a picture the size of the window, put in place as the
  // outgoing side.
  if (!outgoing) {
    outgoing = pictureView(picture, window->bounds());
    window->addSubview(outgoing);
    window->setHidden(false);
  }
  std::shared_ptr<NotificationView> banner;
  std::shared_ptr<View> incoming;
  if (!window->notificationQueue.empty()) {
    // The banner is only read here; it leaves the queue when the flip has ended.
    banner = window->notificationQueue.front();
    incoming = banner;
  } else {
    // Nothing is waiting, so the flip turns back to the picture and the window is hidden
    // afterwards.
    incoming = pictureView(picture, window->bounds());
  }

  prepareForFlip(*outgoing);
  prepareForFlip(*incoming);
  // The start position has to be set before the animation: the incoming view turns from -120
  // degrees to 0 while the outgoing one turns from 0 to 120.
  incoming->layer().transform = flipTransform(-kFlipAngle);
  window->addSubview(incoming);
  // Black shows behind the turning views; the completion makes the window clear again.
  window->setBackgroundColor(platform::Color::black());
  if (banner) {
    // At index 0 the picture lies behind the banner's content and fills what its rounded corners
    // leave open.
    banner->insertSubview(pictureView(picture, window->bounds()), 0);
    // Set before the flip ends, so that a message arriving meanwhile is queued and does not start
    // a second flip.
    window->currentNotification = banner;
  }

  View::animate(
      kFlipDuration, 0, platform::ui::AnimationOptions::none,
      [&] {
        incoming->layer().transform = Transform3D::identity();
        outgoing->layer().transform = flipTransform(kFlipAngle);
      },
      [window, outgoing, incoming, banner](bool) {
        outgoing->removeFromSuperview();
        std::erase_if(window->notificationQueue, [&](const auto& queued) { return queued == outgoing; });
        if (banner) {
          // The duration counts from the end of the flip: a banner of 2 s starts to leave about
          // 2.8 s after its own flip began.
          window->pendingShowNext =
              postToMainAfter(platform::Seconds(banner->duration), [] { showNextNotification(); });
          window->currentNotification = banner;
          std::erase(window->notificationQueue, banner);
        } else {
          incoming->removeFromSuperview();
          window->setHidden(true);
          // With no current banner, the next message starts a flip by itself again.
          window->currentNotification.reset();
        }
        window->setBackgroundColor(platform::Color::clear());
      });
}

void NotificationView::handleTap() {
  // Keeps the banner alive to the end of the tap, even if the delegate or an observer drops the
  // last other reference. The view must be owned by a shared pointer for this.
  auto self = shared_from_this();
  if (auto listener = delegate.lock()) listener->didTapOnNotificationView(*this);
  platform::NotificationCenter::defaultCenter().post(tapReceivedNotification, this);
  // Does not create the window: without one there is nothing to move on from.
  auto window = NotificationWindow::sharedIfCreated();
  if (!window) return;
  // Left running, the timer would call `showNextNotification` a second time and cut the next
  // banner short.
  if (window->pendingShowNext) platform::RunLoop::main().cancel(*window->pendingShowNext);
  showNextNotification();
}

}  // namespace brenvold
