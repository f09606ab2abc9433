// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryCollectionViewCell.h"

#include <algorithm>

#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/session/AppVersionModel.h"
#include "app/session/PublicAppModel.h"
#include "app/store/NibViews.h"
#include "app/support/DeviceUtility.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/NumberFormatter.h"

namespace brenvold {

using platform::ui::ActivityIndicatorView;
using platform::ui::AlertAction;
using platform::ui::AlertController;
using platform::ui::Button;
namespace ControlState = platform::ui::ControlState;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;

namespace {

// Draws one app as a tile with icon, name, version, main action and a "more" button, and turns
// presses into action codes for the delegate. The constructor builds the views, awakeFromNib
// applies the default look, and branding, icon and button states are set afterwards. The main
// button runs entry 0 of the filtered tile actions, while the sheet offers the other entries of
// the unfiltered table. The sheet builder and the exclusion list for the detail screen are free
// functions, so they can be used without a tile.
constexpr std::uint32_t kTileDisabledTitleRgb = 0x969696;
constexpr std::uint32_t kTileDefaultSecondaryTintRgb = 0x45A4FF;

// Requires T to have a default constructor. The parent keeps the view alive, and the returned
// pointer is a second owner for the tile's field.
template <class T>
std::shared_ptr<T> tileSubview(const std::shared_ptr<View>& parent, Rect frame, const std::string& identifier) {
  auto view = std::make_shared<T>();
  view->setFrame(frame);
  view->setAccessibilityIdentifier(identifier);
  parent->addSubview(view);
  return view;
}

}  // namespace

// Frames are fixed for a 160 by 190 tile. Both spinners are centred on what they stand for: the
// icon's centre is 12 + 30 = 42 and its spinner's 32 + 10 = 42; the action button's centre is (62,
// 161), as is the install spinner's.
AppInventoryCollectionViewCell::AppInventoryCollectionViewCell()
    : platform::ui::CollectionViewCell(Rect(0, 0, 160, 190)),
      borderColor(colorWithRGBHex(0xE1E1E1)),
      shadowColor(colorWithRGBHex(0xBEBEBE)) {
  // The interface file's views.
  const auto& content = contentView();
  appIconView = tileSubview<ImageView>(content, Rect(12, 12, 60, 60), "appIcon");
  appIconRefresher = tileSubview<ActivityIndicatorView>(content, Rect(32, 32, 20, 20), "iconSpinner");
  appIconRefresher->setHidesWhenStopped(true);
  appNameLabel = tileSubview<Label>(content, Rect(12, 80, 136, 36), "appName");
  versionLabel = tileSubview<Label>(content, Rect(12, 116, 136, 18), "version");
  // Made by hand because the button type is a constructor argument, which tileSubview cannot pass.
  actionButton = std::make_shared<Button>(Button::ButtonType::system);
  actionButton->setFrame(Rect(12, 146, 100, 30));
  actionButton->setAccessibilityIdentifier("action");
  content->addSubview(actionButton);
  moreButton = std::make_shared<Button>(Button::ButtonType::system);
  moreButton->setFrame(Rect(118, 146, 30, 30));
  moreButton->setAccessibilityIdentifier("more");
  moreButton->setTitle("…");
  content->addSubview(moreButton);
  installActivityIndicator = tileSubview<ActivityIndicatorView>(content, Rect(52, 151, 20, 20), "installSpinner");
  installActivityIndicator->setHidesWhenStopped(true);
  incompatibilityView = tileSubview<View>(content, Rect(0, 0, 160, 24), "incompatible");
  incompatibilityLabel = tileSubview<Label>(incompatibilityView, Rect(4, 2, 152, 20), "incompatibleText");
  incompatibilityLabel->setText("Not compatible");
  // Both stay hidden until showIncompatibility reveals them.
  incompatibilityView->setHidden(true);
  incompatibilityLabel->setHidden(true);

  // The handlers capture a plain this; the tile owns its buttons, so a shared pointer would form a
  // cycle.
  actionButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { actionButtonPressed(); });
  moreButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { moreButtonPressed(); });
}

namespace {

std::shared_ptr<AppInventoryCollectionViewCell> buildAppTile() {
  auto tile = std::make_shared<AppInventoryCollectionViewCell>();
  tile->awakeFromNib();
  return tile;
}

}  // namespace

void AppInventoryCollectionViewCell::registerNib() {
  registerViewNib<AppInventoryCollectionViewCell>(kReuseIdentifier, buildAppTile);
}

std::shared_ptr<AppInventoryCollectionViewCell> AppInventoryCollectionViewCell::fromNib() {
  return viewFromNib<AppInventoryCollectionViewCell>(kReuseIdentifier, buildAppTile);
}

void AppInventoryCollectionViewCell::awakeFromNib() {
  contentView()->setClipsToBounds(true);
  appIconView->layer().cornerRadius = 14;
  appIconView->setClipsToBounds(true);
  actionButton->setTitleColor(colorWithRGBHex(kTileDisabledTitleRgb), ControlState::disabled);
  // Null branding gives the default look, so a tile is presentable before any configuration is
  // applied.
  applyBranding(nullptr);
}

// Can be called again at any time: each property it touches is set on both paths, so nothing of an
// earlier branding remains. The disabled title colour is not touched.
void AppInventoryCollectionViewCell::applyBranding(const Configuration* branding) {
  const bool angular = branding && branding->appInventoryTileStyle() == AppInventoryTileStyle::angular;
  contentView()->layer().cornerRadius = angular ? 0 : 12;
  const auto color = branding ? branding->secondaryTintColor() : colorWithRGBHex(kTileDefaultSecondaryTintRgb);
  actionButton->setTitleColor(color, ControlState::normal);
  moreButton->setTitleColor(color, ControlState::normal);
  moreButton->setTintColor(color);
}

void AppInventoryCollectionViewCell::setAppIcon(platform::ui::ImagePtr image) {
  appIcon_ = std::move(image);
  appIconView->setImage(appIcon_);
  // A null image leaves the spinner running, so clearing the icon does not look like a finished
  // load.
  if (appIcon_ && appIconRefresher && appIconRefresher->isAnimating()) appIconRefresher->stopAnimating();
}

// A public app shows its price in place of a version: a value of 1.5 with currency "EUR" gives
// "1.50 EUR", and 0 or less gives the localized "Free". Other apps show the short version string,
// then the plain version, then an empty text.
std::string AppInventoryCollectionViewCell::versionText(const AppVersionModel& version) {
  if (const auto* publicApp = dynamic_cast<const PublicAppModel*>(&version)) {
    if (publicApp->value() > 0) {
      const std::string price = platform::NumberFormatter::fixed(publicApp->value(), 2);
      // Without a currency the price stands alone.
      return publicApp->currencyCode() ? price + " " + *publicApp->currencyCode() : price;
    }
    return localizedStringForKey("Free");
  }
  if (version.bundleShortVersionString()) return *version.bundleShortVersionString();
  return version.version().value_or("");
}

// A version that is not a PublicAppModel ends up with both buttons disabled.
void AppInventoryCollectionViewCell::updatePublicAppButtons(const AppVersionModel& version) {
  const auto* publicApp = dynamic_cast<const PublicAppModel*>(&version);
  const bool enabled = publicApp && publicApp->actionButtonEnabled();
  actionButton->setEnabled(enabled);
  moreButton->setEnabled(enabled);
  // With fewer than two actions the sheet would have nothing to add to the main button.
  moreButton->setHidden(!version.actionTypes() || version.actionTypes()->count() < 2);
}

void AppInventoryCollectionViewCell::showIncompatibility(const AppVersionModel& version) {
  incompatibilityView->setHidden(false);
  incompatibilityLabel->setHidden(false);
  // The colour and title below are set for the disabled state, so they appear only because the
  // button is disabled here.
  actionButton->setEnabled(false);
  actionButton->setTitleColor(colorWithRGBHex(0xDB2600), ControlState::disabled);
  std::string title;
  // The first matching reason wins: an expired version that also does not suit the device reads
  // "Expired". The system version is named only when neither of the first two applies.
  if (version.isExpired()) {
    title = localizedStringForKey("Expired");
  } else if (!version.isSuitableForDevice()) {
    title = localizedStringForKey("iPad only");
  } else if (version.osVersion()) {
    title = "iOS " + *version.osVersion();
  } else {
    title = localizedStringForKey("iOS version");
  }
  actionButton->setTitle(title, ControlState::disabled);
}

void AppInventoryCollectionViewCell::actionButtonPressed() {
  auto delegate = this->delegate();
  if (!delegate || !app_) return;
  // The main action is looked up at the moment of the press, from the version's current action
  // table. A version without tile actions makes the press do nothing.
  if (auto main = tileAction(*app_, 0)) delegate->performAction(main->first, app_);
}

void AppInventoryCollectionViewCell::moreButtonPressed() { presentMoreActions(); }

void AppInventoryCollectionViewCell::presentMoreActions() {
  auto delegate = this->delegate();
  if (!delegate || !app_) return;
  auto presenter = delegate->sheetPresenter();
  if (!presenter) return;
  std::vector<ApplicationActionType> excluded;
  // The main action already has its own button, so the sheet leaves it out.
  if (auto main = tileAction(*app_, 0)) excluded.push_back(main->first);
  std::weak_ptr<AppInventoryCollectionViewCellDelegate> weakDelegate = delegate;
  // The sheet keeps the version it was opened for, so a choice still reaches that app if the tile
  // shows another one by then. The delegate is held weakly, and a choice made after it is gone is
  // dropped.
  std::shared_ptr<AppVersionModel> version = app_;
  auto sheet = moreActionsSheet(*app_, excluded, moreButton, [weakDelegate, version](ApplicationActionType code) {
    if (auto target = weakDelegate.lock()) target->performAction(code, version);
  });
  presenter->present(sheet, true);
}

// Offers the titled actions that are not excluded, in table order, followed by Cancel. Each entry
// keeps its own copy of choose, so whatever that captures must stay valid while the sheet is open.
// Without an action table the sheet holds Cancel alone.
std::shared_ptr<AlertController> moreActionsSheet(const AppVersionModel& version,
                                                  const std::vector<ApplicationActionType>& excludedCodes,
                                                  const std::shared_ptr<View>& anchor,
                                                  const std::function<void(ApplicationActionType)>& choose) {
  auto sheet = std::make_shared<AlertController>(version.name(), std::nullopt, AlertController::Style::actionSheet);
  if (version.actionTypes()) {
    for (const auto& [code, title] : version.actionTypes()->entries()) {
      if (title.empty()) continue;
      // Exclusion goes by code, so a second entry with an excluded code disappears too.
      if (std::find(excludedCodes.begin(), excludedCodes.end(), code) != excludedCodes.end()) continue;
      // The init capture copies the code out of the structured binding, which ends with this loop
      // pass while the handler runs later.
      sheet->addAction(std::make_shared<AlertAction>(title, AlertAction::Style::default_,
                                                     [choose, code = code](AlertAction&) { choose(code); }));
    }
  }
  sheet->addAction(std::make_shared<AlertAction>(localizedStringForKey("Cancel"), AlertAction::Style::cancel));
  // On an iPad the action sheet appears as a popover, which needs a view and rectangle to point
  // at.
  if (DeviceUtility::runOnIPad() && anchor) {
    if (auto popover = sheet->popoverPresentationController()) {
      popover->setSourceView(anchor);
      popover->setSourceRect(anchor->bounds());
    }
  }
  return sheet;
}

// Lists the codes the detail screen already shows as buttons: the first three unfiltered actions
// when regularRegular is set, otherwise the first two. A table with one entry gives one code, as
// indexes past the end add nothing.
std::vector<ApplicationActionType> detailSheetExcludedCodes(const AppVersionModel& version, bool regularRegular) {
  std::vector<ApplicationActionType> excluded;
  const std::size_t buttons = regularRegular ? 3 : 2;
  for (std::size_t i = 0; i < buttons; ++i) {
    if (auto entry = unfilteredAction(version, i)) excluded.push_back(entry->first);
  }
  return excluded;
}

}  // namespace brenvold
