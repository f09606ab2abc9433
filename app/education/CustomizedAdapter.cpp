// SPDX-License-Identifier: Apache-2.0
#include "app/education/CustomizedAdapter.h"

#include "app/education/LessonTemplateSectionHeaderView.h"

namespace brenvold {

using platform::ui::CollectionView;

// Gives the section headers of a collection view their size, inset and text, each decided by
// whether the section's options carry a name. The header class is registered before the base
// adapter attaches, so the view already knows it when the base class starts to work with it. A
// named section gets a header and keeps the layout's top inset; an unnamed one gets a zero size
// and a top inset of 0.
void CustomizedAdapter::attach(const std::shared_ptr<CollectionView>& collectionView) {
  registerSupplementaryViewType<LessonTemplateSectionHeaderView>(*collectionView,
                                                                 CollectionView::elementKindSectionHeader);
  CollectionViewAdapter::attach(collectionView);
}

std::optional<platform::ui::Size> CustomizedAdapter::referenceSizeForHeaderInSection(
    CollectionView&, platform::ui::CollectionViewLayout&, int sectionIndex) {
  return section(sectionIndex).options().name ? platform::ui::Size{50, kHeaderHeight} : platform::ui::Size{0, 0};
}

std::optional<platform::ui::EdgeInsets> CustomizedAdapter::insetForSectionAt(CollectionView&,
                                                                             platform::ui::CollectionViewLayout& layout,
                                                                             int sectionIndex) {
  // A layout of another kind has no section inset to read, so the edges then start from a default
  // EdgeInsets.
  const auto* flow = dynamic_cast<platform::ui::CollectionViewFlowLayout*>(&layout);
  platform::ui::EdgeInsets insets = flow ? flow->sectionInset() : platform::ui::EdgeInsets{};
  if (!section(sectionIndex).options().name) insets.top = 0;
  return insets;
}

std::shared_ptr<platform::ui::CollectionReusableView> CustomizedAdapter::viewForSupplementaryElementOfKind(
    CollectionView& collectionView, const std::string& kind, platform::ui::IndexPath indexPath) {
  auto header = dequeueSupplementaryView<LessonTemplateSectionHeaderView>(collectionView, kind, indexPath);
  // A dequeued header may have served another section, so the text is set even when there is no
  // name.
  header->sectionNameLabel->setText(section(indexPath.section).options().name.value_or(""));
  return header;
}

}  // namespace brenvold
