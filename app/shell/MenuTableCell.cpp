// SPDX-License-Identifier: Apache-2.0
#include "app/shell/MenuTableCell.h"

#include <cmath>

#include "app/session/ApplicationListModel.h"
#include "app/session/ShellSession.h"
#include "platform/foundation/Font.h"
#include "platform/ui/Image.h"

namespace brenvold {
namespace {

using platform::Color;
using platform::ui::Image;
using platform::ui::ImagePtr;
using platform::ui::Rect;

// Draws the rows of the side menu. A cell is styled once for the theme and the selection colour,
// then receives an item through setMenuItem whenever the table uses it for a row. That call fills
// title, icon and badge and asks for a new layout, in which layoutSubviews fits the badge to its
// text. The badge shows the item's own text or, without one, a count from the session's app list.
// The separator cell shares the image helper but has neither item nor badge.
constexpr double kBadgeRightEdge = 250;
constexpr double kBadgeHeight = 19;

// Gives null when the asset is missing, so the callers need no check before stretching.
ImagePtr stretchedImage(const std::string& name, double leftCap, double topCap) {
  auto image = Image::named(name);
  return image ? image->stretchableImage(leftCap, topCap) : nullptr;
}

Color grey(int level, double alpha = 1) { return Color::white(level / 255.0, alpha); }

/// The count a row's badge shows for its list type, over the session's app list.
std::size_t menuCount(const ShellSession& session, CountListType type) {
  const auto list = session.applicationList();
  // Without a list the count is 0, which hides the badge.
  if (!list) return 0;
  switch (type) {
    case CountListTypes::allApps:
      return list->releaseApplications().size();
    case CountListTypes::updates:
      return list->updateCount();
    case CountListTypes::review:
      return list->reviewCount();
    case CountListTypes::development:
      return list->developmentApplications().size();
    // Types without a count of their own, such as none and publicAppRequests, end here and so get
    // no badge.
    default:
      return 0;
  }
}

}  // namespace

MenuTableCell::MenuTableCell(std::string reuseIdentifier, bool lightTheme, Color selectedColor,
                             std::shared_ptr<ShellSession> session)
    : TableViewCell(Style::default_, std::move(reuseIdentifier)),
      lightTheme_(lightTheme),
      selectedLightTheme_(selectedColor.luminance() > 0.42),
      selectedColor_(selectedColor),
      session_(std::move(session)) {
  setSelectionStyle(SelectionStyle::gray);
  setBackgroundColor(Color::clear());
  // The selection colour leaves one point free above and below: a cell 44 high would get 42.
  auto selected = std::make_shared<platform::ui::View>(Rect(0, 1, bounds().width(), bounds().height() - 2));
  selected->setBackgroundColor(selectedColor_);
  setSelectedBackgroundView(selected);

  // Highlighted text lies on the selection colour, so its grey follows that colour's brightness
  // and not the theme: dark (32) on a light colour, light (240) on a dark one.
  const Color highlighted = selectedLightTheme_ ? grey(32) : grey(240);
  textLabel()->setTextColor(lightTheme_ ? Color::black() : Color::white(1, 166 / 255.0));
  textLabel()->setHighlightedTextColor(highlighted);
  textLabel()->setFont(platform::Font::systemFont(16));

  // The width of 60 is only a start value; layoutSubviews sets the real one once there is text to
  // measure.
  badgeView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 18, 60, kBadgeHeight));
  badgeView_->setImage(
      stretchedImage(lightTheme_ ? "bg_menu_light_amount_badge.png" : "bg_menu_black_amount_badge.png", 11, 10));
  badgeView_->setHidden(true);
  contentView()->addSubview(badgeView_);

  // Inset by 2 points on each side. The flexible size keeps that inset when the badge is resized,
  // so a badge 34 wide holds a label 30 wide.
  countLabel_ = std::make_shared<platform::ui::Label>(Rect(2, 2, 60 - 4, kBadgeHeight - 4));
  countLabel_->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth |
                                   platform::ui::AutoresizingMask::flexibleHeight);
  countLabel_->setTextColor(lightTheme_ ? grey(80) : grey(240));
  countLabel_->setHighlightedTextColor(highlighted);
  countLabel_->setFont(platform::Font::systemFont(13));
  countLabel_->setBackgroundColor(Color::clear());
  countLabel_->setTextAlignment(platform::TextAlignment::center);
  badgeView_->addSubview(countLabel_);
}

std::string MenuTableCell::iconFileName(const std::string& base, bool lightTheme) {
  if (Image::named(base + ".png")) return base + ".png";
  // The themed name is returned without a look at the assets, so a missing file only shows when
  // the caller loads it.
  return base + (lightTheme ? "_light.png" : "_black.png");
}

// The suffix follows the selection colour and not the theme, because the active icon is drawn on
// that colour. A light menu with a dark selection colour thus gets "_active_black.png".
std::string MenuTableCell::activeIconFileName(const std::string& base, bool selectedLightTheme) {
  if (Image::named(base + "_active.png")) return base + "_active.png";
  return base + (selectedLightTheme ? "_active_light.png" : "_active_black.png");
}

void MenuTableCell::installBackground() {
  // The cell must be owned before views are put into it, so this waits for the first item.
  if (backgroundInstalled_) return;
  backgroundInstalled_ = true;
  // The other theme gets no background view, so the menu's own colour shows through the clear
  // cell.
  if (lightTheme_) {
    setBackgroundView(
        std::make_shared<platform::ui::ImageView>(stretchedImage("bg_menu_light_cell_default.png", 0, 2)));
  }
}

// Cells are reused, so each branch below sets or clears what an earlier item may have left behind.
void MenuTableCell::setMenuItem(std::shared_ptr<MainMenuItem> item) {
  installBackground();
  menuItem_ = std::move(item);
  if (!menuItem_) return;
  // Empty badge text counts as none, and the row falls back to its count.
  if (menuItem_->badgeText() && !menuItem_->badgeText()->empty()) {
    badgeView_->setHidden(false);
    countLabel_->setText(*menuItem_->badgeText());
  } else {
    const auto count = menuCount(*session_, menuItem_->countListType());
    badgeView_->setHidden(count == 0);
    countLabel_->setText(std::to_string(count));
  }
  textLabel()->setText(menuItem_->title());

  // The symbol view lies over the normal icon, so the one of the former item must go before the
  // new icon is set.
  if (symbolView_) {
    symbolView_->removeFromSuperview();
    symbolView_.reset();
  }
  // A ready image wins over a file name.
  if (menuItem_->uiImage()) {
    addUIImageAsSubview();
  } else if (menuItem_->image()) {
    imageView()->setImage(Image::named(iconFileName(*menuItem_->image(), lightTheme_)));
    imageView()->setHighlightedImage(Image::named(activeIconFileName(*menuItem_->image(), selectedLightTheme_)));
  } else {
    imageView()->setImage(nullptr);
    imageView()->setHighlightedImage(nullptr);
  }
  // The badge's width and place depend on the text just set, so they must be worked out again.
  setNeedsLayout();
}

void MenuTableCell::addUIImageAsSubview() {
  // An invisible placeholder keeps the title where the other icon rows have it.
  auto placeholder = Image::named("ic_menu_development_light.png");
  imageView()->setImage(placeholder ? placeholder->withTintColor(Color::clear()) : nullptr);
  imageView()->setHighlightedImage(nullptr);
  const auto& symbol = menuItem_->uiImage();
  // The symbol is centred in the first 65 points of the row, over the clear placeholder.
  symbolView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 65, bounds().height()));
  symbolView_->setContentMode(platform::ui::ContentMode::center);
  // As a template the image takes its colour from the view's tint, set below. The highlighted
  // image carries its own colour and is drawn as it is, so the tint does not change it.
  symbolView_->setImage(symbol->withRenderingMode(Image::RenderingMode::alwaysTemplate));
  symbolView_->setHighlightedImage(symbol->withTintColor(lightTheme_ ? Color::white(2 / 3.0) : Color::black())
                                       ->withRenderingMode(Image::RenderingMode::alwaysOriginal));
  symbolView_->setTintColor(lightTheme_ ? Color::black() : Color::white(2 / 3.0));
  contentView()->addSubview(symbolView_);
}

void MenuTableCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  textLabel()->setBackgroundColor(Color::clear());
  if (!menuItem_) return;
  const bool hasBadgeText = menuItem_->badgeText() && !menuItem_->badgeText()->empty();
  // Without a count type or a text of its own the row has no badge to place.
  if (menuItem_->countListType() == CountListTypes::none && !hasBadgeText) return;
  // The right edge stays at 250 and the badge grows to the left. Text 10 points wide gives a width
  // of 28 and a left edge of 222; in a row 44 high, y is 12.5 cut to 12.
  const double width = countLabel_->sizeThatFits(countLabel_->bounds().size).width + 18;
  const double y = std::trunc((bounds().height() - kBadgeHeight) / 2);
  badgeView_->setFrame(Rect(kBadgeRightEdge - width, y, width, kBadgeHeight));
}

MenuSeparatorTableCell::MenuSeparatorTableCell(std::string reuseIdentifier, bool lightTheme)
    : TableViewCell(Style::default_, std::move(reuseIdentifier)), lightTheme_(lightTheme) {
  // Keeps touches from choosing the divider.
  setUserInteractionEnabled(false);
  setSelectionStyle(SelectionStyle::gray);
  const Color text = lightTheme_ ? grey(112) : grey(96);
  textLabel()->setTextColor(text);
  textLabel()->setHighlightedTextColor(text);
  textLabel()->setFont(platform::Font::systemFont(13));
}

void MenuSeparatorTableCell::layoutSubviews() {
  // Set on the first layout and kept from then on. It goes in ahead of the base class's pass, so
  // that pass already finds it.
  if (!backgroundView()) {
    setBackgroundView(std::make_shared<platform::ui::ImageView>(
        stretchedImage(lightTheme_ ? "bg_menu_light_divider.png" : "bg_menu_black_divider.png", 0, 2)));
  }
  TableViewCell::layoutSubviews();
  textLabel()->setBackgroundColor(Color::clear());
}

}  // namespace brenvold
