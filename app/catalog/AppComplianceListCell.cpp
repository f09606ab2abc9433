// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/AppComplianceListCell.h"

#include "app/catalog/CatalogImages.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/AppVersionModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/session/PublicAppModel.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/LocalizableKey.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/TextCompare.h"

namespace brenvold {

using platform::Color;
using namespace platform::ui;

// Builds one row for an app that has to be installed or removed and drives its single button.
// setAppComplianceViolation binds the app and looks up its catalogue version; onNotifyTypeChanged
// then derives the button's title, visibility and spinner, and runs again whenever that version
// reports changed actions. A tap reaches doApplicationAction, where a set installUrl_ means the
// store page and otherwise the catalogue install is tried. Layout runs last, because the button's
// width depends on its title and state.
std::string AppComplianceListCell::publicStoreUrl(const std::string& externalId) {
  return std::string("https://") + kPublicStoreHost + "/app/id" + platform::percentEncodePathSegment(externalId) +
         "?mt=8";
}

AppComplianceListCell::AppComplianceListCell(std::string reuseIdentifier)
    : TableViewCell(Style::default_, std::move(reuseIdentifier)) {
  setSelectionStyle(SelectionStyle::none);
  setBackgroundColor(Color::clear());

  imageView()->setImage(catalogImageNamed("AppIconShadow.png"));
  // The mask lets a 57 by 57 area with corner radius 10 show through. The icon button has the same
  // frame, so whatever picture it gets appears rounded on top of the shadow image.
  auto clip = std::make_shared<View>(Rect(0, 0, 59, 60));
  clip->setClipsToBounds(true);
  auto mask = std::make_shared<View>(Rect(1, 0, 57, 57));
  mask->setBackgroundColor(Color::black());
  mask->layer().cornerRadius = 10;
  clip->setMask(mask);
  iconButton_ = std::make_shared<Button>(Button::ButtonType::custom, Rect(1, 0, 57, 57));
  iconButton_->setBackgroundColor(Color::white(224 / 255.0));
  iconButton_->setEnabled(false);  // the icon is not tappable
  showListIcon(*iconButton_, nullptr);
  clip->addSubview(iconButton_);
  imageView()->addSubview(clip);

  actionButton_ = SelectAppActionButton::create(Rect(0, 0, 64, 59));
  actionButton_->addTarget(ControlEvent::touchUpInside, [this] { doApplicationAction(); });
  setButtonTitle(platform::localizableKey("Install"));
  actionButton_->setHidden(true);
  activityIndicator_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::gray);
  activityIndicator_->setFrame(Rect(25, 19, 20, 20));
  activityIndicator_->setHidesWhenStopped(true);
  actionButton_->addSubview(activityIndicator_);
  setAccessoryView(actionButton_);
}

void AppComplianceListCell::setButtonTitle(const std::string& key) {
  actionButton_->setTitle(platform::localizedUppercase(localizedStringForKey(key)));
  Rect frame = actionButton_->frame();
  // The width follows the localized title plus 16 points, so a title 50 wide gives a button of 66.
  // Only the size changes here; layoutComponents moves the button back to the right edge.
  frame.size.width = actionButton_->sizeThatFits({}).width + 16;
  actionButton_->setFrame(frame);
}

void AppComplianceListCell::setAppComplianceViolation(std::shared_ptr<AppComplianceViolationModel> app,
                                                      std::shared_ptr<CatalogSession> session) {
  session_ = std::move(session);
  // Table rows are reused, so a different app first drops the old observer and later the old store
  // link. Otherwise the previous app's version could still change this row, or a tap could open
  // its page.
  if (app != app_) {
    actionObserver_.reset();
    app_ = std::move(app);
    application_ = app_ && session_ ? app_->appVersionModel(*session_) : nullptr;
    if (application_) {
      actionObserver_ =
          application_->addActionTypeChangedObserver([this](const platform::Notification&) { onNotifyTypeChanged(); });
    }
    installUrl_.reset();
  }
  if (!app_) return;
  iconUrl_ = app_->iconUrl;
  if (!iconUrl_ && application_) iconUrl_ = application_->iconUrl();
  ImagePtr icon;
  if (iconUrl_ && !iconUrl_->empty()) {
    icon = ImageLoader::instance().loadImageWithURL(*iconUrl_, this);
  }
  showListIcon(*iconButton_, icon);
  textLabel()->setText(app_->title);
  onNotifyTypeChanged();
}

bool AppComplianceListCell::imageLoaded(const ImagePtr& image, const std::string& url) {
  // The row may show another app by the time a picture arrives; an answer for any URL but the
  // current one is refused.
  if (!iconUrl_ || *iconUrl_ != url) return false;
  showListIcon(*iconButton_, image);
  return true;
}

// The cases are tested in order: an app not to be installed hides the button, an external id wins
// over a catalogue version, and a missing or public version has no native install to offer.
void AppComplianceListCell::onNotifyTypeChanged() {
  if (!app_) return;
  if (!app_->toInstall) {
    actionButton_->setHidden(true);
  } else if (app_->externalId && !app_->externalId->empty()) {
    setButtonTitle(platform::localizableKey("Store"));
    installUrl_ = publicStoreUrl(*app_->externalId);
    actionButton_->setHidden(false);
    actionButton_->setTitleAlpha(1);
    activityIndicator_->stopAnimating();
  } else if (!application_ || dynamic_cast<const PublicAppModel*>(application_.get())) {
    setButtonTitle(platform::localizableKey("Install"));
    actionButton_->setHidden(true);
  } else {
    setButtonTitle(platform::localizableKey("Install"));
    // `canInstallNativeApp` is false while the install runs; the button stays for its spinner.
    const bool running = application_->isActionRunning();
    actionButton_->setHidden(!running && !application_->canInstallNativeApp());
    if (running) {
      // The title stays set but transparent under the spinner. The fixed width lasts until the
      // next pass, when setButtonTitle computes it from the title again.
      actionButton_->setTitleAlpha(0);
      Rect frame = actionButton_->frame();
      frame.size.width = 40;
      actionButton_->setFrame(frame);
      activityIndicator_->startAnimating();
    } else {
      actionButton_->setTitleAlpha(1);
      activityIndicator_->stopAnimating();
    }
  }
  setNeedsLayout();
}

void AppComplianceListCell::doApplicationAction() {
  if (installUrl_) {
    if (session_) session_->openURL(*installUrl_);
    return;
  }
  // The state can change between drawing and tapping, so the conditions are tested again here.
  // While an install runs, canInstallNativeApp is false and a tap on the visible spinner button
  // does nothing.
  if (application_ && !dynamic_cast<const PublicAppModel*>(application_.get()) && !application_->blockAction() &&
      application_->canInstallNativeApp() && application_->isDeviceSupportedByApp()) {
    application_->installApplication();
  }
}

void AppComplianceListCell::layoutSubviews() {
  if (!backgroundView()) setBackgroundView(framedBackground());  // needs the cell to be shared
  TableViewCell::layoutSubviews();
  layoutComponents();
}

void AppComplianceListCell::layoutComponents() {
  const Rect b = bounds();
  if (backgroundView()) backgroundView()->setFrame(Rect(4, 4, b.width() - 8, b.height() - 4));
  Rect image = imageView()->frame();
  image.origin.x = 8;
  // This adds to the position the base class layout has just set, which is why layoutSubviews
  // calls the base first; a second call without it would move the picture down another 2 points.
  image.origin.y += 2;
  imageView()->setFrame(image);
  Rect button = actionButton_->frame();
  // Right-aligned with a margin of 8: in a row 320 wide, a button of 66 starts at 246.
  button.origin.x = b.width() - button.width() - 8;
  actionButton_->setFrame(button);
}

}  // namespace brenvold
