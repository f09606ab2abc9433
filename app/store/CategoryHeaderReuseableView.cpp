// SPDX-License-Identifier: Apache-2.0
#include "app/store/CategoryHeaderReuseableView.h"

#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/store/NibViews.h"
#include "app/support/StringHelpers.h"

namespace brenvold {

namespace {

// Builds and runs the header of a category section: a name label and a "Show All" button inside a
// container, with a separator line above. Registration and fromNib share this builder, so dequeued
// and directly made headers are alike. The container starts at 12 and is 39 high, which fills the
// header height of 51. The button's handler holds the header weakly, since the header owns the
// button and a strong hold would keep both alive forever. awakeFromNib runs last because it needs
// the button. A tap then goes through the delegate to the screen that performs the segue.
std::shared_ptr<CategoryHeaderReuseableView> buildCategoryHeader() {
  auto header = std::make_shared<CategoryHeaderReuseableView>();
  header->setFrame(platform::ui::Rect(0, 0, 320, CategoryHeaderReuseableView::headerHeight));
  header->containerView = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 12, 320, 39));
  header->addSubview(header->containerView);
  header->separator = std::make_shared<platform::ui::View>(platform::ui::Rect(16, 0, 288, 1));
  header->addSubview(header->separator);
  header->categoryNameLabel = std::make_shared<platform::ui::Label>();
  header->categoryNameLabel->setFrame(platform::ui::Rect(16, 8, 200, 24));
  header->categoryNameLabel->setAccessibilityIdentifier("categoryName");
  header->containerView->addSubview(header->categoryNameLabel);
  header->moreButton = std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  header->moreButton->setFrame(platform::ui::Rect(224, 8, 80, 24));
  header->moreButton->setAccessibilityIdentifier("showAll");
  std::weak_ptr<CategoryHeaderReuseableView> weak = header;
  header->moreButton->addTarget(platform::ui::ControlEvent::touchUpInside, [weak] {
    if (auto self = weak.lock()) self->seeAllButtonPressed();
  });
  header->containerView->addSubview(header->moreButton);
  header->awakeFromNib();
  return header;
}

}  // namespace

void CategoryHeaderReuseableView::registerNib() {
  registerViewNib<CategoryHeaderReuseableView>(kReuseIdentifier, buildCategoryHeader);
}

std::shared_ptr<CategoryHeaderReuseableView> CategoryHeaderReuseableView::fromNib() {
  return viewFromNib<CategoryHeaderReuseableView>(kReuseIdentifier, buildCategoryHeader);
}

void CategoryHeaderReuseableView::awakeFromNib() {
  if (!moreButton) return;
  moreButton->setTitle(localizedStringForKey("Show All"), platform::ui::ControlState::normal);
  applyBranding(nullptr);
}

// A null branding sets the default tint instead of leaving the colour alone, so a header loses the
// tint of an earlier branding.
void CategoryHeaderReuseableView::applyBranding(const Configuration* branding) {
  if (!moreButton) return;
  moreButton->setTitleColor(branding ? branding->secondaryTintColor() : colorWithRGBHex(0x45A4FF),
                            platform::ui::ControlState::normal);
}

void CategoryHeaderReuseableView::setCategoryName(std::optional<std::string> name) {
  categoryName_ = std::move(name);
  if (categoryNameLabel) categoryNameLabel->setText(categoryName_);
}

// Does nothing once the delegate is gone or when it names no screen. The header passes itself as
// sender, so it must be owned by a shared_ptr.
void CategoryHeaderReuseableView::seeAllButtonPressed() {
  const auto delegate = this->delegate();
  if (!delegate) return;
  if (auto source = delegate->categoryHeaderSegueSource()) {
    source->performSegue(kShowCategorySegue, std::static_pointer_cast<CategoryHeaderReuseableView>(shared_from_this()));
  }
}

}  // namespace brenvold
