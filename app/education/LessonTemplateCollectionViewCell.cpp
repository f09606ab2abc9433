// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplateCollectionViewCell.h"

#include "app/components/CollectionViewCells.h"
#include "app/config/ColorHex.h"
#include "app/education/EditorCellViews.h"
#include "app/education/LessonTemplatePreviewAppCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace brenvold {

using platform::ui::Rect;

// Builds a lesson template's tile in code and paints its footer by selection. The constructor lays
// out a 220 by 220 tile with the icon strip on top and the footer from y 140 down to the edge, 140
// + 80 = 220. setUpAppearance gives the tile its corners, shadow and first gradient, and
// setSelected repaints it after that. The icons come from outside through setIconsPreview, and
// taps on the menu button go out through onMore.
LessonTemplateCollectionViewCell::LessonTemplateCollectionViewCell() : CollectionViewCell(Rect(0, 0, 220, 220)) {
  auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(platform::ui::CollectionViewFlowLayout::ScrollDirection::horizontal);
  layout->setItemSize({30, 30});
  layout->setMinimumInteritemSpacing(4);
  layout->setMinimumLineSpacing(4);
  collectionView = std::make_shared<platform::ui::CollectionView>(Rect(12, 12, 196, 30), layout);
  collectionView->setAccessibilityIdentifier("iconStrip");
  collectionView->setAllowsSelection(false);
  contentView()->addSubview(collectionView);
  // The strip has to know the cell type before a data source asks it for such a cell.
  registerCellType<LessonTemplatePreviewAppCell>(*collectionView);

  examBadgeView = addCellSubview<platform::ui::View>(*this, Rect(140, 60, 68, 24), "examBadge");
  examBadgeLabel = std::make_shared<platform::ui::Label>(Rect(4, 2, 60, 20));
  examBadgeView->addSubview(examBadgeLabel);

  footerContainer = addCellSubview<GradientView>(*this, Rect(0, 140, 220, 80), "");
  lessonTemplateNameLabel = std::make_shared<platform::ui::Label>(Rect(12, 8, 150, 30));
  lessonTemplateNameLabel->setAccessibilityIdentifier("profileName");
  footerContainer->addSubview(lessonTemplateNameLabel);
  teacherNameLabel = std::make_shared<platform::ui::Label>(Rect(12, 42, 150, 24));
  teacherNameLabel->setAccessibilityIdentifier("owner");
  footerContainer->addSubview(teacherNameLabel);
  moreButton = std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system, Rect(172, 20, 40, 40));
  moreButton->setTitle("…");
  moreButton->setAccessibilityIdentifier("more");
  footerContainer->addSubview(moreButton);
  // onMore is read at the moment of the tap, so a reused tile can get a new handler without adding
  // another target. While it is empty a tap does nothing.
  moreButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] {
    if (onMore) onMore(moreButton);
  });
}

void LessonTemplateCollectionViewCell::awakeFromNib() { setUpAppearance(); }

void LessonTemplateCollectionViewCell::setSelected(bool selected) {
  // The base call comes first because updateGradient reads isSelected().
  CollectionViewCell::setSelected(selected);
  updateGradient();
}

// Splits the work between two views: the content view clips to the rounded corners, while the cell
// itself must not clip, or the shadow outside its bounds would be cut off.
void LessonTemplateCollectionViewCell::setUpAppearance() {
  contentView()->layer().cornerRadius = 8;
  contentView()->setClipsToBounds(true);
  layer().shadowColor = platform::Color::black().withAlpha(0.5);
  layer().shadowOffset = {0, 0};
  layer().shadowRadius = 1;
  layer().shadowOpacity = 1;
  setClipsToBounds(false);
  updateGradient();
}

void LessonTemplateCollectionViewCell::updateGradient() {
  if (!footerContainer) return;
  if (isSelected())
    footerContainer->setColors({colorWithRGBHex(0x409CF4), colorWithRGBHex(0x5670E2)});
  else
    footerContainer->setColors({colorWithRGBHex(0x9B9B9B), colorWithRGBHex(0x828181)});
}

void LessonTemplateCollectionViewCell::setIconsPreview(
    std::shared_ptr<platform::ui::CollectionViewDataSource> dataSource,
    std::shared_ptr<platform::ui::CollectionViewDelegate> delegate, int tag) {
  collectionViewDataSource = std::move(dataSource);
  collectionViewDelegate = std::move(delegate);
  // The fields are passed on, not the parameters, which are null after the moves above.
  collectionView->setDelegate(collectionViewDelegate);
  collectionView->setDataSource(collectionViewDataSource);
  // The tag is in place before the reload, so a data source that tells strips apart by tag sees
  // the right one when asked for cells.
  collectionView->setTag(tag);
  collectionView->reloadData();
}

}  // namespace brenvold
