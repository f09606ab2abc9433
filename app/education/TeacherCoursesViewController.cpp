// SPDX-License-Identifier: Apache-2.0
#include "app/education/TeacherCoursesViewController.h"

#include <algorithm>

#include "app/education/TeacherCoursesCollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace brenvold {

using platform::ui::IndexPath;
namespace Autoresizing = platform::ui::AutoresizingMask;

// Shows the session's courses in a grid and reports the choice to a weakly held delegate. The grid
// keeps no list of its own: the item count, the cells and the selection each read courses() again,
// so an index path is checked against the list as it is at that moment. A first tap passes through
// shouldSelectItemAt to didSelectItemAt; a tap on a chosen tile ends in shouldSelectItemAt.
TeacherCoursesViewController::TeacherCoursesViewController(std::shared_ptr<EducationSessionPort> session)
    : session_(std::move(session)) {}

void TeacherCoursesViewController::loadView() {
  ViewController::loadView();
  auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  layout->setItemSize({160, 80});
  layout->setMinimumInteritemSpacing(16);
  collectionView_ = std::make_shared<platform::ui::CollectionView>(view()->bounds(), layout);
  collectionView_->setAutoresizingMask(Autoresizing::flexibleWidth | Autoresizing::flexibleHeight);
  collectionView_->setAccessibilityIdentifier("courses");
  collectionView_->registerCellClass<TeacherCoursesCollectionViewCell>(
      TeacherCoursesCollectionViewCell::kReuseIdentifier);
  // shared_from_this needs a shared owner, so the controller must already be held by a shared_ptr
  // when its view loads.
  auto self = std::static_pointer_cast<TeacherCoursesViewController>(shared_from_this());
  collectionView_->setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(self));
  collectionView_->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(self));
  view()->addSubview(collectionView_);
}

std::span<const brenvoldkit::Course> TeacherCoursesViewController::courses() const {
  // The span is a view into the session's list and owns nothing, so callers take it afresh instead
  // of storing it. Without a session the grid is empty.
  return session_ ? session_->teacherCourses() : std::span<const brenvoldkit::Course>{};
}

int TeacherCoursesViewController::numberOfItemsInSection(platform::ui::CollectionView&, int section) {
  return section == 0 ? static_cast<int>(courses().size()) : 0;
}

std::shared_ptr<platform::ui::CollectionViewCell> TeacherCoursesViewController::cellForItemAt(
    platform::ui::CollectionView& collectionView, IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<TeacherCoursesCollectionViewCell>(
      collectionView.dequeueReusableCell(TeacherCoursesCollectionViewCell::kReuseIdentifier, indexPath));
  if (!cell) cell = std::make_shared<TeacherCoursesCollectionViewCell>();
  const auto all = courses();
  if (indexPath.item >= 0 && static_cast<std::size_t>(indexPath.item) < all.size()) {
    cell->setCourse(all[static_cast<std::size_t>(indexPath.item)]);
  }
  return cell;
}

bool TeacherCoursesViewController::shouldSelectItemAt(platform::ui::CollectionView& collectionView,
                                                      IndexPath indexPath) {
  const auto selected = collectionView.indexPathsForSelectedItems();
  // A tile that is not yet selected is let through, and didSelectItemAt reports its course. For a
  // selected tile the choice is undone here by hand, the delegate gets nullopt, and false keeps
  // the same tap from selecting it again.
  if (std::find(selected.begin(), selected.end(), indexPath) == selected.end()) return true;
  collectionView.deselectItem(indexPath, true);
  if (auto d = delegate()) d->setSelectedCourse(std::nullopt);
  return false;
}

void TeacherCoursesViewController::didSelectItemAt(platform::ui::CollectionView&, IndexPath indexPath) {
  const auto all = courses();
  if (indexPath.item < 0 || static_cast<std::size_t>(indexPath.item) >= all.size()) return;
  // The course is copied into the optional, so the delegate's value does not depend on the
  // session's list staying unchanged.
  if (auto d = delegate()) d->setSelectedCourse(all[static_cast<std::size_t>(indexPath.item)]);
}

}  // namespace brenvold
