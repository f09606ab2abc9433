// SPDX-License-Identifier: Apache-2.0
#include "app/education/StudentsViewController.h"

#include <algorithm>
#include <vector>

#include "app/education/ActiveLesson.h"
#include "app/education/EducationTheme.h"
#include "app/education/LessonStudentCell.h"
#include "app/education/PostingTo.h"
#include "app/education/StudentStatusColors.h"
#include "app/education/StudentStatusModel.h"
#include "app/education/StudentsStatusViewController.h"
#include "app/education/TeacherConsole.h"
#include "app/support/MainQueue.h"
#include "kit/education/LessonApi.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using platform::ui::IndexPath;
using platform::ui::Rect;
namespace Autoresizing = platform::ui::AutoresizingMask;

namespace {

// Shows the lesson's students as a grid of tiles, with a small colour legend below it. Tile data
// is read on demand from the data source's active lesson, while selectedStudents_ holds the chosen
// positions in that lesson's student list. Taps and selections made in code meet in itemSelected,
// which adds to the selection in editing mode and opens the student's problems otherwise. Pulling
// the grid sends the reread's answer to the data source, and lessonReloaded then redraws the
// tiles. loadView must run before viewDidLoad styles the legend, because the circles' corner
// radius comes from their frames.
void styleLegendCircle(platform::ui::View& circle) {
  circle.layer().borderColor = platform::Color::whiteColor();
  circle.layer().borderWidth = 1.5;
  // Half the width makes the square view round: a circle 16 wide gets a radius of 8.
  circle.layer().cornerRadius = circle.bounds().width() / 2;
}

}  // namespace

StudentsViewController::StudentsViewController(std::shared_ptr<TeacherConsole> console) : console_(std::move(console)) {
  auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  layout->setItemSize({120, 130});
  collectionView = std::make_shared<platform::ui::CollectionView>(Rect(0, 0, 600, 400), layout);
}

void StudentsViewController::loadView() {
  ViewController::loadView();
  // The interface file: the grid over the whole view, the small legend in its lower corner.
  auto root = view();
  // The lowest 40 points stay free for the legend: in a root view 400 high the grid ends at 360
  // and the legend runs from 364 to 396.
  collectionView->setFrame(Rect(0, 0, root->bounds().width(), root->bounds().height() - 40));
  collectionView->setAutoresizingMask(Autoresizing::flexibleWidth | Autoresizing::flexibleHeight);
  collectionView->setAccessibilityIdentifier("students");
  collectionView->registerCellClass<LessonStudentCell>(LessonStudentCell::kReuseIdentifier);
  root->addSubview(collectionView);
  legendButtonView->setFrame(Rect(8, root->bounds().height() - 36, 160, 32));
  legendButtonView->setAutoresizingMask(Autoresizing::flexibleTopMargin);
  // The circles stand at 8, 28, 48 and 68, which leaves x at 88, so the label starts at 92.
  double x = 8;
  for (const auto& circle : {activePreviewCircle, warningPreviewCircle, errorPreviewCircle, inactivePreviewCircle}) {
    circle->setFrame(Rect(x, 8, 16, 16));
    legendButtonView->addSubview(circle);
    x += 20;
  }
  activePreviewCircle->setBackgroundColor(StudentStatusColors::noProblem());
  warningPreviewCircle->setBackgroundColor(StudentStatusColors::warning());
  errorPreviewCircle->setBackgroundColor(StudentStatusColors::error());
  inactivePreviewCircle->setBackgroundColor(StudentStatusColors::inactive());
  legendLabel->setFrame(Rect(x + 4, 6, 70, 20));
  legendButtonView->addSubview(legendLabel);
  // The small legend opens the status legend.
  legendLabel->addGestureRecognizer(std::make_shared<platform::ui::GestureRecognizer>(
      platform::ui::GestureRecognizer::Kind::tap,
      [this](platform::ui::GestureRecognizer&) { triggerSegue(kShowLegendSegue); }));
  root->addSubview(legendButtonView);
}

void StudentsViewController::viewDidLoad() {
  // shared_from_this needs the controller to be owned by a shared_ptr already, so this wiring
  // can't move into the constructor.
  auto self = std::static_pointer_cast<StudentsViewController>(shared_from_this());
  collectionView->setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(self));
  collectionView->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(self));
  setEditing(false, false);
  collectionView->setAllowsSelection(true);
  collectionView->setAllowsMultipleSelection(false);
  setupLegend();
  refresher->addTarget(platform::ui::ControlEvent::valueChanged, [this] { reloadActiveLesson(); });
  collectionView->setRefreshControl(refresher);
}

void StudentsViewController::setupLegend() {
  for (const auto& circle : {activePreviewCircle, warningPreviewCircle, errorPreviewCircle, inactivePreviewCircle}) {
    styleLegendCircle(*circle);
  }
  legendLabel->setText(platform::Bundle::main().localizedString("Legend"));
  auto background = educationThemeColor();
  background.alpha = 0.4;
  legendButtonView->setBackgroundColor(background);
  legendButtonView->layer().cornerRadius = 12;
}

// Keeps the tiles, the grid's selection mode and the controller's state together. Only the visible
// tiles are updated here; the others get the mode in cellForItemAt when they are dequeued. Leaving
// editing mode does not empty selectedStudents_.
void StudentsViewController::setEditing(bool editing, bool animated) {
  // Read before the base class takes the new value, so that only the change from off to on
  // preselects; a second call with true keeps what has been picked since.
  const bool wasEditing = isEditing();
  ViewController::setEditing(editing, animated);
  // Must come before selectActiveStudents, which may select several tiles.
  collectionView->setAllowsMultipleSelection(editing);
  for (const auto& cell : collectionView->visibleCells()) {
    if (auto tile = std::dynamic_pointer_cast<LessonStudentCell>(cell)) {
      tile->setEditing(editing);
      tile->selectionViewContainer->setHidden(!editing);
    }
  }
  if (!wasEditing && editing) selectActiveStudents();
}

void StudentsViewController::reloadActiveLesson() {
  if (!refresher->isRefreshing()) refresher->beginRefreshing();
  auto source = dataSource();
  auto active = source ? source->activeLesson() : nullptr;
  const auto uuid = active ? pathUuid(*active->lesson) : std::nullopt;
  if (!uuid) return;
  brenvoldkit::LessonApi::get(*uuid, postingTo<brenvoldkit::Result<std::shared_ptr<brenvoldkit::Lesson>>>(
                                         platform::DispatchQueue::main(), console_->sessionToken(), source,
                                         [](StudentsViewControllerDataSource& target, auto result) {
                                           target.handleLessonReload(std::move(result));
                                         }));
}

void StudentsViewController::lessonReloaded() {
  // The delayed work gets a weak pointer, so the wait does not keep a closed grid alive.
  std::weak_ptr<StudentsViewController> weak = std::static_pointer_cast<StudentsViewController>(shared_from_this());
  postToMainAfter(platform::Seconds(kReloadDelaySeconds), console_->sessionToken(),
                  boundTo(weak, [](StudentsViewController& grid) {
                    if (grid.refresher->isRefreshing()) grid.refresher->endRefreshing();
                    grid.collectionView->reloadData();
                    // Editing mode puts the kept selection back on the reloaded tiles. Outside it
                    // selectItems must not run, because itemSelected would open the status screen
                    // for each path.
                    if (grid.isEditing()) {
                      grid.selectItems(grid.selectedStudents_);
                      grid.notifySelectionChanged();
                    }
                  }));
}

void StudentsViewController::clearSelection() {
  selectedStudents_.clear();
  for (const auto& indexPath : collectionView->indexPathsForSelectedItems())
    collectionView->deselectItem(indexPath, false);
  notifySelectionChanged();
}

// Replaces the selection with the students whose state in the lesson is active. With the states
// active, inactive, active the set becomes items 0 and 2. Without a lesson it returns before
// clearing, so the earlier selection stays.
void StudentsViewController::selectActiveStudents() {
  auto source = dataSource();
  auto active = source ? source->activeLesson() : nullptr;
  if (!active) return;
  clearSelection();
  const auto& states = active->lesson->students();
  for (std::size_t i = 0; i < active->students.size(); ++i) {
    const auto state = states.find(active->students[i].uuid.value_or(""));
    if (state != states.end() && state->second == brenvoldkit::StudentStatus::active) {
      selectedStudents_.insert(IndexPath(0, static_cast<int>(i)));
    }
  }
  // In editing mode the delegate is told several times: for two active students once with the
  // empty set, once per item from itemSelected and once at the end. The set is filled before
  // selectItems runs, so the last three calls carry the same content.
  selectItems(selectedStudents_);
  notifySelectionChanged();
}

void StudentsViewController::selectAllStudents() {
  clearSelection();
  const int count = collectionView->numberOfItems(0);
  for (int i = 0; i < count; ++i) selectedStudents_.insert(IndexPath(0, i));
  selectItems(selectedStudents_);
  notifySelectionChanged();
}

void StudentsViewController::selectItems(const std::set<IndexPath>& indexPaths) {
  // Callers pass selectedStudents_ itself, and itemSelected inserts into it and calls the delegate
  // while the loop runs; the copy keeps the loop independent of that.
  const std::vector<IndexPath> paths(indexPaths.begin(), indexPaths.end());
  for (const auto& indexPath : paths) {
    collectionView->selectItem(indexPath, false, platform::ui::ScrollPosition::none);
    itemSelected(indexPath);
  }
}

void StudentsViewController::notifySelectionChanged() {
  if (auto delegate = selectionDelegate()) delegate->studentSelectionChanged(selectedStudents_);
}

int StudentsViewController::numberOfItemsInSection(platform::ui::CollectionView&, int) {
  auto source = dataSource();
  auto active = source ? source->activeLesson() : nullptr;
  return active ? static_cast<int>(active->students.size()) : 0;
}

std::shared_ptr<platform::ui::CollectionViewCell> StudentsViewController::cellForItemAt(
    platform::ui::CollectionView& view, IndexPath indexPath) {
  auto dequeued = view.dequeueReusableCell(LessonStudentCell::kReuseIdentifier, indexPath);
  auto tile = std::dynamic_pointer_cast<LessonStudentCell>(dequeued);
  if (!tile) return std::make_shared<platform::ui::CollectionViewCell>();
  auto source = dataSource();
  auto active = source ? source->activeLesson() : nullptr;
  // The lesson can have changed since the grid counted its items, so the index is checked; a tile
  // out of range is returned without configure.
  if (active && indexPath.item >= 0 && static_cast<std::size_t>(indexPath.item) < active->students.size()) {
    tile->configure(active->students[static_cast<std::size_t>(indexPath.item)], active.get());
  }
  // Set on each dequeue, as a reused tile may date from before a mode change.
  tile->setEditing(isEditing());
  tile->selectionViewContainer->setHidden(!isEditing());
  return tile;
}

void StudentsViewController::itemSelected(IndexPath indexPath) {
  if (isEditing()) {
    selectedStudents_.insert(indexPath);
    notifySelectionChanged();
  } else {
    performSegue(kShowStudentStatusSegue);
  }
}

void StudentsViewController::didSelectItemAt(platform::ui::CollectionView&, IndexPath indexPath) {
  itemSelected(indexPath);
}

void StudentsViewController::didDeselectItemAt(platform::ui::CollectionView&, IndexPath indexPath) {
  selectedStudents_.erase(indexPath);
  notifySelectionChanged();
}

// Gives the status screen its model before it loads. Each early return leaves the screen without
// one, and it then shows its empty state.
void StudentsViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any&) {
  if (segue.identifier() != kShowStudentStatusSegue) return;
  auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(segue.destination());
  if (!navigation || navigation->viewControllers().empty()) return;
  auto screen = std::dynamic_pointer_cast<StudentsStatusViewController>(navigation->viewControllers().front());
  if (!screen) return;
  // Outside editing mode the grid allows one selected item, so the first is the tapped one; its
  // position leads to the uuid, and the uuid to the student information.
  const auto selected = collectionView->indexPathsForSelectedItems();
  auto source = dataSource();
  auto active = source ? source->activeLesson() : nullptr;
  if (selected.empty() || !active) return;
  const auto item = selected.front().item;
  if (item < 0 || static_cast<std::size_t>(item) >= active->students.size()) return;
  const auto& uuid = active->students[static_cast<std::size_t>(item)].uuid;
  if (!uuid) return;
  const auto& information = active->lesson->studentInformation();
  const auto student = information.find(*uuid);
  if (student == information.end()) return;
  auto model = std::make_shared<StudentStatusModel>(student->second);
  const auto* named = active->studentNamed(*uuid);
  model->studentName = named ? named->name.value_or("") : "";
  screen->setStudentStatusModel(std::move(model));
}

}  // namespace brenvold
