// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryCategorySectionViewCell.h"

#include "app/store/NibViews.h"
#include "app/store/ViewTraits.h"

namespace brenvold {

using platform::ui::CollectionView;
using platform::ui::CollectionViewFlowLayout;
using platform::ui::IndexPath;
using platform::ui::Rect;

// Shows one category as a horizontally scrolling row of app tiles inside a single cell of the
// outer grid. The constructor makes the inner collection view, awakeFromNib connects it to the row
// and sizes it, and show supplies the apps and reloads. The row is the inner view's data source
// and delegate, while tile actions and the detail segue go through the weakly held list page. Once
// that page is gone, selecting a tile does nothing.
AppInventoryCategorySectionViewCell::AppInventoryCategorySectionViewCell()
    : platform::ui::CollectionViewCell(Rect(0, 0, 320, rowHeight)) {
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->setScrollDirection(CollectionViewFlowLayout::ScrollDirection::horizontal);
  layout->setItemSize({160, 190});
  collectionView = std::make_shared<CollectionView>(Rect(0, 0, 320, rowHeight), layout);
  collectionView->setAccessibilityIdentifier("categoryRow");
  contentView()->addSubview(collectionView);
}

namespace {

// awakeFromNib runs after make_shared because it calls shared_from_this, which has no owner to
// find inside the constructor.
std::shared_ptr<AppInventoryCategorySectionViewCell> buildCategoryRow() {
  auto row = std::make_shared<AppInventoryCategorySectionViewCell>();
  row->awakeFromNib();
  return row;
}

}  // namespace

void AppInventoryCategorySectionViewCell::registerNib() {
  registerViewNib<AppInventoryCategorySectionViewCell>(kReuseIdentifier, buildCategoryRow);
}

std::shared_ptr<AppInventoryCategorySectionViewCell> AppInventoryCategorySectionViewCell::fromNib() {
  return viewFromNib<AppInventoryCategorySectionViewCell>(kReuseIdentifier, buildCategoryRow);
}

// Gives out a weak reference, so whoever keeps it does not extend the row's life.
std::weak_ptr<AppInventoryViewControllerDataSource> AppInventoryCategorySectionViewCell::weakDataSource() {
  return std::static_pointer_cast<AppInventoryCategorySectionViewCell>(shared_from_this());
}

void AppInventoryCategorySectionViewCell::awakeFromNib() {
  if (!collectionView) return;
  // Registration has to come before the first reload, because cells are then requested by this
  // identifier.
  collectionView->registerCell(AppInventoryCollectionViewCell::kReuseIdentifier,
                               [] { return AppInventoryCollectionViewCell::fromNib(); });
  auto self = std::static_pointer_cast<AppInventoryCategorySectionViewCell>(shared_from_this());
  collectionView->setDataSource(self);
  collectionView->setDelegate(self);
  if (auto layout = std::dynamic_pointer_cast<CollectionViewFlowLayout>(collectionView->collectionViewLayout())) {
    const bool rowRegular = hasRegularWidth(*this);
    layout->setMinimumLineSpacing(rowRegular ? 16 : 8);
    // Only the width depends on the size class; the height of 190 set in the constructor is kept.
    layout->setItemSize({rowRegular ? 176.0 : 160.0, layout->itemSize().height});
    // The inner view has its own window only once the row shows its content.
    const bool innerRegular = collectionView->window() ? hasRegularWidth(*collectionView) : rowRegular;
    const double side = innerRegular ? 32 : 16;
    // The vertical insets fill the row exactly: 4 + 190 + 4 = 198, which is rowHeight. Changing
    // the item height, the insets or rowHeight alone breaks that fit.
    layout->setSectionInset({4, side, 4, side});
  }
}

void AppInventoryCategorySectionViewCell::show(std::optional<std::string> categoryName,
                                               std::vector<std::shared_ptr<AppVersionModel>> apps,
                                               const std::shared_ptr<AppInventoryListPage>& containingPage,
                                               std::shared_ptr<CatalogSession> session) {
  selectedCategoryName = std::move(categoryName);
  rowApplications = std::move(apps);
  session_ = std::move(session);
  containingAppInventoryViewController = containingPage;
  // Reloading comes last, since the inner view reads the apps, session and page set above. A
  // reused row would otherwise mix the new category with the previous one.
  if (collectionView) collectionView->reloadData();
}

bool AppInventoryCategorySectionViewCell::imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) {
  // Passes the icon on to the shared tile code and reports true whether or not a tile of this row
  // uses that url.
  iconLoaded(image, url);
  return true;
}

int AppInventoryCategorySectionViewCell::numberOfItemsInSection(CollectionView& view, int section) {
  (void)view, (void)section;
  return static_cast<int>(rowApplications.size());
}

std::shared_ptr<platform::ui::CollectionViewCell> AppInventoryCategorySectionViewCell::cellForItemAt(
    CollectionView& view, IndexPath indexPath) {
  // Locked for each tile, so the tile gets a null delegate if the page has already gone.
  std::shared_ptr<AppInventoryCollectionViewCellDelegate> page = containingAppInventoryViewController.lock();
  return tile(view, indexPath, page);
}

void AppInventoryCategorySectionViewCell::didSelectItemAt(CollectionView& view, IndexPath indexPath) {
  auto page = containingAppInventoryViewController.lock();
  // The row cannot perform the segue itself; it needs both the page and the controller that the
  // page presents from.
  if (!page) return;
  auto presenter = page->sheetPresenter();
  if (!presenter) return;
  // The sender is the selected tile, as the list page's own grid sends it.
  auto sender = std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(view.cellForItem(indexPath));
  presenter->performSegue(kDetailSegue, sender);
}

}  // namespace brenvold
