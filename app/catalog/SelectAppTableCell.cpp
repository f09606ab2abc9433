// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/SelectAppTableCell.h"

#include <algorithm>
#include <cstdio>

#include "app/catalog/CatalogImages.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/AppVersionModel.h"
#include "app/session/PublicAppModel.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TextCompare.h"
#include "platform/ui/Device.h"

namespace brenvold {

using platform::Color;
using platform::Font;
using namespace platform::ui;

namespace {

// Fills and lays out one list row for an app version, with a separate path for store apps.
// setApplication is the entry: it moves the change observer to the new version, asks for the icon,
// then sets texts and button. Later changes come through onNotifyTypeChanged, and a late icon
// through imageLoaded. Both filling and changes end in setNeedsLayout, because layoutComponents
// places the labels by the button's width and visibility. The constructor fixes whether the third
// line holds ratings or a category, so the views of the other kind stay null.
constexpr double kRunningButtonWidth = 40;

// Turns a level from 0 to 255 into a white fraction: grey(224) is about 0.88.
Color grey(int level) { return Color::white(level / 255.0); }

void styleListLabel(Label& label, double size, Color color) {
  label.setBackgroundColor(Color::clear());
  label.setShadowColor(Color::whiteColor());
  label.setShadowOffset({0, 1});
  label.setNumberOfLines(1);
  label.setLineBreakMode(LineBreakMode::byClipping);
  label.setFont(Font::systemFont(size));
  label.setTextColor(color);
}

std::shared_ptr<Label> listLabel(double size, Color color) {
  auto label = std::make_shared<Label>();
  styleListLabel(*label, size, color);
  return label;
}

/// The title of the single offered action in upper case; none unless exactly one is offered.
std::optional<std::string> singleActionTitle(const AppVersionModel& version) {
  const auto& actions = version.actionTypes();
  // The version may have no action list at all, hence the null test. Past this line there is
  // exactly one entry, so front() is valid.
  if (!actions || actions->count() != 1) return std::nullopt;
  return platform::localizedUppercase(actions->entries().front().second);
}

}  // namespace

SelectAppTableCell::SelectAppTableCell(std::string identifier, bool showRatings, bool hideCategory)
    : TableViewCell(Style::subtitle, std::move(identifier)), showRatings_(showRatings), hideCategory_(hideCategory) {
  setSelectionStyle(SelectionStyle::none);
  setBackgroundColor(Color::clear());

  imageView()->setImage(catalogImageNamed("AppIconShadow.png"));
  imageView()->setUserInteractionEnabled(true);
  iconContainer_ = std::make_shared<View>(Rect(0, 0, 59, 60));
  iconContainer_->setClipsToBounds(true);
  // Only what lies under the mask shows, so its colour must be opaque. It covers the same 57 by 57
  // area as the icon button and rounds the corners by 10.
  auto mask = std::make_shared<View>(Rect(1, 0, 57, 57));
  mask->setBackgroundColor(Color::black());
  mask->layer().cornerRadius = 10;
  iconContainer_->setMask(mask);
  iconButton_ = std::make_shared<Button>(Button::ButtonType::custom, Rect(1, 0, 57, 57));
  showListIcon(*iconButton_, nullptr);
  iconButton_->setContentMode(ContentMode::scaleToFill);
  iconButton_->setBackgroundColor(grey(224));
  // The icon takes no taps until setApplication or setOpenApplicationEnabled finds a version that
  // can be opened.
  iconButton_->setEnabled(false);
  iconButton_->addTarget(ControlEvent::touchUpInside, [this] { doApplicationOpen(); });
  iconContainer_->addSubview(iconButton_);
  imageView()->addSubview(iconContainer_);

  actionButton_ = SelectAppActionButton::create(Rect(0, 0, 64, 59));
  actionButton_->setHidden(true);
  actionButton_->addTarget(ControlEvent::touchUpInside, [this] { doApplicationAction(); });
  activityIndicator_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::gray);
  activityIndicator_->setFrame(Rect(25, 19, 20, 20));
  activityIndicator_->setHidesWhenStopped(true);
  actionButton_->addSubview(activityIndicator_);
  setAccessoryView(actionButton_);

  // The name and version labels are the row's own title and subtitle.
  appLabel_ = textLabel();
  versionLabel_ = detailTextLabel();
  styleListLabel(*appLabel_, 16, grey(60));
  styleListLabel(*versionLabel_, 12, grey(135));
  appLabel_->setHighlightedTextColor(grey(80));
  if (showRatings_) {
    bgRatingView_ = std::make_shared<ImageView>(catalogImageNamed("ic_list_rating_off"));
    maskRatingView_ = std::make_shared<View>();
    // Clipping makes the rating work: the lit stars keep their full size, and fillRatings narrows
    // this view to show part of them over the unlit ones.
    maskRatingView_->setClipsToBounds(true);
    ratingView_ = std::make_shared<ImageView>(catalogImageNamed("ic_list_rating_on"));
    maskRatingView_->addSubview(ratingView_);
    ratingCountLabel_ = listLabel(11, grey(112));
    for (const auto& view : std::vector<std::shared_ptr<View>>{bgRatingView_, maskRatingView_, ratingCountLabel_}) {
      contentView()->addSubview(view);
    }
  } else {
    categoryLabel_ = listLabel(13, grey(112));
    categoryLabel_->setHighlightedTextColor(grey(112));
    contentView()->addSubview(categoryLabel_);
  }
}

void SelectAppTableCell::setApplication(std::shared_ptr<AppVersionModel> application, bool catalogueUsesCategories) {
  catalogueUsesCategories_ = catalogueUsesCategories;
  // Setting the same version again keeps the observer and only reads the values anew. For another
  // version the old observer goes first, so its changes no longer reach this row.
  if (application != application_) {
    actionObserver_.reset();
    application_ = std::move(application);
    if (application_) {
      actionObserver_ =
          application_->addActionTypeChangedObserver([this](const platform::Notification&) { onNotifyTypeChanged(); });
    }
  }
  if (!application_) return;
  auto& version = *application_;
  // Stored before loading starts, because imageLoaded compares against it to decide whether an
  // icon still belongs to this row.
  iconUrl_ = version.iconUrl();
  ImagePtr icon;
  if (iconUrl_ && !iconUrl_->empty()) {
    icon = ImageLoader::instance().loadImageWithURL(*iconUrl_, this);
  }
  showListIcon(*iconButton_, icon);

  if (const auto* store = dynamic_cast<const PublicAppModel*>(&version)) {
    iconButton_->setEnabled(true);
    if (bgRatingView_) bgRatingView_->setHidden(true), maskRatingView_->setHidden(true);
    appLabel_->setText(version.name());
    // A price of 4.5 with the currency code EUR shows as "4.50 EUR"; zero or less shows as free.
    if (store->value() > 0) {
      char price[64];
      std::snprintf(price, sizeof price, "%.2f", store->value());
      versionLabel_->setText(std::string(price) + " " + store->currencyCode().value_or(""));
    } else {
      versionLabel_->setText(localizedStringForKey("Free"));
    }
    actionButton_->setTitle(singleActionTitle(version));
    // The width comes from the title, so the title has to be set first.
    resizeActionButton(false);
    actionButton_->setEnabled(store->actionButtonEnabled());
    // While the request form is open its model turns this flag off, which hides the button in the
    // form's own row.
    actionButton_->setHidden(!store->showRequestButton());
    actionButton_->setSelected(false);
  } else {
    iconButton_->setEnabled(openApplicationEnabled_ && version.canOpen());
    if (openApplicationEnabled_ && !bottomLine_) {
      // Created once and kept when the row gets another version. The flexible top margin holds it
      // at the bottom edge when the row's height changes.
      bottomLine_ = std::make_shared<View>(Rect(0, bounds().height() - 1, bounds().width(), 1));
      bottomLine_->setBackgroundColor(grey(245));
      bottomLine_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin);
      addSubview(bottomLine_);
    }
    appLabel_->setText(version.name());
    std::string versionText = version.version().value_or("");
    // Version 2.1 with a date reads "2.1 - " followed by the date; without a date the version
    // stands alone.
    if (version.modifiedDate()) {
      const auto formatter =
          platform::DateFormatter::styled(platform::DateFormatter::Style::medium, platform::DateFormatter::Style::none);
      versionText += " - " + formatter.stringFromDate(*version.modifiedDate());
    }
    versionLabel_->setText(versionText);
    updateActionButton();
    actionButton_->setSelected(false);
    const bool running = version.isActionRunning();
    resizeActionButton(running);
    if (running)
      activityIndicator_->startAnimating();
    else
      activityIndicator_->stopAnimating();
    fillRatings();
    fillCategory();
  }
  setNeedsLayout();
}

// Needs a non-null application_; both callers check it first. The look is set before the title
// because the menu look clears the title. A title set on a menu button stays invisible through the
// alpha of 0.
void SelectAppTableCell::updateActionButton() {
  auto& version = *application_;
  iconButton_->setEnabled(openApplicationEnabled_ && version.canOpen());
  actionButton_->showButtonAsMenu(version.showMenu());
  actionButton_->setTitle(singleActionTitle(version));
  actionButton_->setEnabled(version.canDoAction());
  actionButton_->setHidden(!version.hasActions());
  actionButton_->setTitleAlpha(version.isActionRunning() || version.showMenu() ? 0 : 1);
}

void SelectAppTableCell::resizeActionButton(bool running) {
  Rect frame = actionButton_->frame();
  const double width = running ? kRunningButtonWidth : actionButton_->sizeThatFits({}).width + 16;
  // The new x is worked out before the width changes, since maxX depends on both. A button at 248
  // with width 64 ends at 312; at the running width of 40 it moves to 272 and still ends at 312.
  frame.origin.x = frame.maxX() - width;
  frame.size.width = width;
  actionButton_->setFrame(frame);
}

// Store apps are left out: their button is filled in setApplication by other rules, which
// updateActionButton would overwrite.
void SelectAppTableCell::onNotifyTypeChanged() {
  if (!application_ || dynamic_cast<const PublicAppModel*>(application_.get())) return;
  updateActionButton();
  const bool running = application_->isActionRunning();
  View::animate(0.1, [this, running] { resizeActionButton(running); });
  if (running)
    activityIndicator_->startAnimating();
  else
    activityIndicator_->stopAnimating();
  setNeedsLayout();
}

// The category needs all three conditions, and the test for an empty list also protects front().
// Otherwise the developer's name is shown. Does nothing in the ratings variant, which has no
// category label.
void SelectAppTableCell::fillCategory() {
  if (!categoryLabel_ || !application_) return;
  const auto& version = *application_;
  const bool byCategory = !hideCategory_ && catalogueUsesCategories_ && !version.categories().empty();
  categoryLabel_->setText(byCategory ? std::optional<std::string>(version.categories().front())
                                     : version.developerName());
}

void SelectAppTableCell::fillRatings() {
  if (!showRatings_ || !application_) return;
  bgRatingView_->setHidden(false);
  maskRatingView_->setHidden(false);
  const double full = bgRatingView_->image() ? bgRatingView_->image()->size().width : 0;
  Rect mask = maskRatingView_->frame();
  // The rating is limited to 0 to 5 and taken as a share of the full star width: 3.5 with stars 70
  // wide gives 49. Without a star picture the width is 0.
  mask.size.width = full * std::clamp(static_cast<double>(application_->rating()), 0.0, 5.0) / 5;
  maskRatingView_->setFrame(mask);
  const auto count = application_->ratingCount();
  // A count of 12 shows as "(12)"; below 1 the label is emptied.
  ratingCountLabel_->setText(count >= 1 ? "(" + std::to_string(count) + ")" : "");
}

void SelectAppTableCell::setHideCategory(bool hide) {
  if (hide == hideCategory_) return;
  hideCategory_ = hide;
  fillCategory();
  // The third line may gain or lose its text, and layoutComponents moves the name up or down
  // accordingly.
  setNeedsLayout();
}

void SelectAppTableCell::setOpenApplicationEnabled(bool enabled) {
  openApplicationEnabled_ = enabled;
  // Before a version is set the icon stays disabled; setApplication works it out again from the
  // stored flag.
  iconButton_->setEnabled(enabled && application_ && application_->canOpen());
}

void SelectAppTableCell::doApplicationAction() {
  if (!application_) return;
  if (application_->hasActions()) {
    if (sheetAction_) sheetAction_(*this);
  } else {
    application_->open();
  }
}

void SelectAppTableCell::doApplicationOpen() {
  if (application_) application_->open();
}

// The point is converted into each view's own coordinates before the test. A hidden button or a
// disabled icon does not count, so a touch there is not taken by the row. The icon's area is the
// whole image view, not just the icon button inside it.
bool SelectAppTableCell::pointInside(Point point) const {
  if (!Device::current().isPad()) return TableViewCell::pointInside(point);
  const auto within = [&](const View& view) {
    const Point local = view.convertFrom(point, this);
    return view.bounds().contains(local);
  };
  return (!actionButton_->isHidden() && within(*actionButton_)) || (iconButton_->isEnabled() && within(*imageView()));
}

bool SelectAppTableCell::imageLoaded(const ImagePtr& image, const std::string& url) {
  // The row may show another version by the time an icon arrives. A different address is refused
  // with false, so a late icon cannot replace the current one.
  if (!iconUrl_ || *iconUrl_ != url) return false;
  showListIcon(*iconButton_, image);
  return true;
}

void SelectAppTableCell::layoutSubviews() {
  if (!backgroundView()) setBackgroundView(framedBackground());  // needs the cell to be shared
  TableViewCell::layoutSubviews();
  // Runs after the base layout because it adjusts the frames already in place.
  layoutComponents();
}

// Places the button at the right, then fits the labels between picture and button. The picture is
// moved two points down from where it stands, so a call without a fresh base layout before it
// would move it again.
void SelectAppTableCell::layoutComponents() {
  const Rect b = bounds();
  if (!Device::current().isPad() && !openApplicationEnabled_ && backgroundView()) {
    backgroundView()->setFrame(Rect(4, 4, b.width() - 8, b.height() - 4));
  }
  Rect image = imageView()->frame();
  image.origin.x = 8;
  image.origin.y += 2;
  imageView()->setFrame(image);
  Rect button = actionButton_->frame();
  // In a row 320 wide, a button of 64 starts at 248 and the labels end at 242. A picture 59 wide
  // makes them start at 75, which leaves 167. The lower limit of 0 avoids a negative width in
  // narrow rows.
  button.origin.x = b.width() - button.width() - 8;
  actionButton_->setFrame(button);
  const double left = image.width() + 16;
  const double right = actionButton_->isHidden() ? b.width() - 2 : button.minX() - 6;
  const double width = std::max(0.0, right - left);
  // Without a third line the name starts lower, at 22, which puts the version at 22 + 20 + 4 = 46.
  const bool secondLine =
      (categoryLabel_ && categoryLabel_->text() && !categoryLabel_->text()->empty()) || showRatings_;
  const double top = secondLine ? image.minY() + 4 : 22;
  appLabel_->setFrame(Rect(left, top, width, 20));
  versionLabel_->setFrame(Rect(left, appLabel_->frame().maxY() + 4, width, 15));
  const double third = versionLabel_->frame().maxY() + 4;
  if (showRatings_) {
    const Size stars = bgRatingView_->image() ? bgRatingView_->image()->size() : Size{};
    bgRatingView_->setFrame(Rect(left - 1, third, stars.width, stars.height));
    // Keeps the width that fillRatings set from the rating; only position and height are laid out
    // here.
    maskRatingView_->setFrame(Rect(left - 1, third, maskRatingView_->frame().width(), stars.height));
    ratingCountLabel_->setFrame(Rect(left - 1 + stars.width + 2, third, 60, std::max(stars.height, 13.0)));
  } else {
    // Starts one point further left than the name and ends five points before the labels' right
    // limit: with 75 and 242 it runs from 74 to 237.
    categoryLabel_->setFrame(Rect(left - 1, third, std::max(0.0, right - 5 - (left - 1)), 16));
  }
}

}  // namespace brenvold
