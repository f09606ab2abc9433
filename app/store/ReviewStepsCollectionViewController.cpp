// SPDX-License-Identifier: Apache-2.0
#include "app/store/ReviewStepsCollectionViewController.h"

#include <cmath>

#include "app/config/Configuration.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/CatalogSession.h"
#include "app/store/ReviewStepCell.h"
#include "app/store/ViewTraits.h"
#include "platform/ui/TextMeasurer.h"

namespace brenvold {

using platform::ui::CollectionView;
using platform::ui::CollectionViewLayout;
using platform::ui::EdgeInsets;
using platform::ui::IndexPath;
using platform::ui::Size;

// Feeds a horizontal strip of tags from the session's catalogue and sends taps to the delegate.
// Counts, cells and sizes all go through the same catalogue lookup, so a missing session or list
// gives an empty strip. The selection lives with the delegate: a cell asks for it when it is
// filled, while select repaints the cells already on screen. Item widths come from the measured
// titles, and the section insets build on those widths.
const std::vector<ReviewStep>* ReviewStepsCollectionViewController::catalogueReviewSteps() const {
  const auto list = session_ ? session_->applicationList() : nullptr;
  return list ? &list->apps().reviewSteps() : nullptr;
}

std::optional<ReviewStep> ReviewStepsCollectionViewController::reviewStepAt(int row) const {
  const auto* steps = catalogueReviewSteps();
  // The catalogue can change between two calls of the collection view, so a row is checked against
  // the current steps. The result is a copy and does not depend on the list staying alive.
  if (!steps || row < 0 || static_cast<std::size_t>(row) >= steps->size()) return std::nullopt;
  return (*steps)[static_cast<std::size_t>(row)];
}

ReviewStepsCollectionViewController::ReviewStepsCollectionViewController(std::shared_ptr<CatalogSession> session)
    : session_(std::move(session)) {
  auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(platform::ui::CollectionViewFlowLayout::ScrollDirection::horizontal);
  collectionView_ = std::make_shared<CollectionView>(platform::ui::Rect(0, 0, 320, 32), layout);
  collectionView_->setAccessibilityIdentifier("reviewSteps");
  // Has to precede the first dequeue in cellForItemAt, which asks for the same identifier.
  collectionView_->registerCellClass<ReviewStepCell>(ReviewStepCell::kReuseIdentifier);
}

void ReviewStepsCollectionViewController::loadView() {
  platform::ui::ViewController::loadView();
  collectionView_->setFrame(view()->bounds());
  view()->addSubview(collectionView_);
  // shared_from_this needs a shared_ptr that already owns the controller, so the hookup happens
  // here and not in the constructor.
  auto self = std::static_pointer_cast<ReviewStepsCollectionViewController>(shared_from_this());
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
}

int ReviewStepsCollectionViewController::numberOfItemsInSection(CollectionView&, int section) {
  const auto* steps = catalogueReviewSteps();
  return section == 0 && steps ? static_cast<int>(steps->size()) : 0;
}

std::shared_ptr<platform::ui::CollectionViewCell> ReviewStepsCollectionViewController::cellForItemAt(
    CollectionView& view, IndexPath indexPath) {
  auto cell = view.dequeueReusableCell(ReviewStepCell::kReuseIdentifier, indexPath);
  auto stepCell = std::dynamic_pointer_cast<ReviewStepCell>(cell);
  if (!stepCell) return cell;
  const auto step = reviewStepAt(indexPath.item);
  // A row that no longer has a step gets the dequeued cell as it is, because the data source still
  // has to return one.
  if (!step) return cell;
  const auto delegate = this->delegate();
  const auto selected = delegate ? delegate->selectedReviewStep() : nullptr;
  // Steps are compared by key, since each cell holds its own copy and pointers would differ.
  // Without a delegate or a selection the tag is unmarked, which also resets a reused cell.
  stepCell->setIsReviewStepSelected(selected && selected->key() == step->key());
  const auto branding = session_ ? session_->brandingConfiguration() : nullptr;
  stepCell->tagColor = ReviewStepCell::tagColorOf(branding.get());
  // Runs after the selection flag and the colour are set, because it paints from both.
  stepCell->refreshLook();
  stepCell->setReviewStep(std::make_shared<const ReviewStep>(*step));
  cellIndicies[step->key()] = indexPath;
  return cell;
}

void ReviewStepsCollectionViewController::didSelectItemAt(CollectionView& view, IndexPath indexPath) {
  const auto stepCell = std::dynamic_pointer_cast<ReviewStepCell>(view.cellForItem(indexPath));
  const auto delegate = this->delegate();
  // Reports the step that the tapped cell shows, not a fresh lookup by row. The tag's look stays
  // as it is here; select changes it.
  if (!stepCell || !stepCell->reviewStep() || !delegate) return;
  delegate->reviewStepSelected(stepCell->reviewStep());
}

void ReviewStepsCollectionViewController::select(const std::shared_ptr<const ReviewStep>& step) {
  // Reaches visible cells alone. Others take their mark from the delegate in cellForItemAt, so the
  // delegate's selected step should agree with the one passed here. A null step unmarks the
  // visible tags.
  for (const auto& cell : collectionView_->visibleCells()) {
    auto stepCell = std::dynamic_pointer_cast<ReviewStepCell>(cell);
    if (!stepCell) continue;
    stepCell->setIsReviewStepSelected(step && stepCell->reviewStep() && stepCell->reviewStep()->key() == step->key());
    stepCell->refreshLook();
  }
}

Size ReviewStepsCollectionViewController::itemSize(IndexPath indexPath) {
  const auto step = reviewStepAt(indexPath.item);
  if (!step) return {static_cast<double>(defaultCellWidth), static_cast<double>(cellHeight)};
  const double measured = platform::ui::TextMeasurer::width(step->title(), platform::Font::systemFont(fontSize));
  // The measured width loses its fraction, then gains the padding on both sides. A title of 60.7
  // gives 60 + 8 + 8 = 76; one of 20 gives 36 and is raised to the minimum of 50.
  const int width = std::max(static_cast<int>(measured) + cellHorPadding + cellHorPadding, minimumCellWidth);
  return {static_cast<double>(width), static_cast<double>(cellHeight)};
}

EdgeInsets ReviewStepsCollectionViewController::sectionInsets(CollectionView& view, int section) {
  // In compact width the tags start 5 from the left edge, and 3 above and below a height of 26
  // fills the strip's initial 32.
  if (!hasRegularWidth(view)) return {vertInsets, 5, vertInsets, 5};
  const int count = numberOfItemsInSection(view, section);
  double total = 0;
  for (int item = 0; item < count; ++item) total += itemSize({section, item}).width;
  // There is one gap fewer than there are tags. Widths of 76, 50 and 95 with two gaps of 8 make
  // 237, so a view 768 wide gets 265.5 on each side and the tags sit centred.
  total += minimumInteritemSpacing * (count - 1);
  // Not clamped: a strip wider than its view starts left of it.
  const double side = (view.frame().size.width - total) / 2;
  return {0, side, 0, side};
}

std::optional<Size> ReviewStepsCollectionViewController::sizeForItemAt(CollectionView&, CollectionViewLayout&,
                                                                       IndexPath indexPath) {
  return itemSize(indexPath);
}

std::optional<EdgeInsets> ReviewStepsCollectionViewController::insetForSectionAt(CollectionView& view,
                                                                                 CollectionViewLayout&, int section) {
  return sectionInsets(view, section);
}

std::optional<double> ReviewStepsCollectionViewController::minimumLineSpacingForSectionAt(CollectionView&,
                                                                                          CollectionViewLayout&, int) {
  return 0;
}

std::optional<double> ReviewStepsCollectionViewController::minimumInteritemSpacingForSectionAt(CollectionView&,
                                                                                               CollectionViewLayout&,
                                                                                               int) {
  return minimumInteritemSpacing;
}

}  // namespace brenvold
