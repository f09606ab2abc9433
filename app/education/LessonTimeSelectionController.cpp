// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTimeSelectionController.h"
#include "app/support/StringHelpers.h"

#include <algorithm>

#include "app/components/ShowAlert.h"
#include "app/education/CalendarCell.h"
#include "app/education/CalendarTheme.h"
#include "app/education/EducationTheme.h"
#include "app/education/MainClock.h"
#include "app/education/PassthroughView.h"
#include "app/education/PixelView.h"
#include "app/education/PostingTo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace brenvold {

using platform::Clock;
using platform::ui::IndexPath;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;
using platform::ui::Rect;

namespace {

/// The timetable with its highlighted copy: the copy shows through the frame only, so the screen
/// text leaves it out.
class TimetableView : public platform::ui::View {
 public:
  using View::View;
  // Must be the same object that is added as a subview, since the test below compares addresses.
  // loadView sets it just before adding the views.
  std::shared_ptr<platform::ui::View> copy;
  bool showsInScreenText(const platform::ui::View& subview) const override { return &subview != copy.get(); }
};

// A constraint without a second view, used as a holder for a vertical offset that starts at 0.
// viewDidLayoutSubviews reads the constant and moves the frame.
std::shared_ptr<LayoutConstraint> topConstraint(const std::shared_ptr<platform::ui::View>& view) {
  return std::make_shared<LayoutConstraint>(view, LayoutAttribute::top, LayoutRelation::equal,
                                            std::weak_ptr<platform::ui::View>(), LayoutAttribute::notAnAttribute, 1, 0);
}

}  // namespace

// Starts with a view model that has no schedule, so vm_ is already usable when presetEnd is called
// before the view loads. viewDidLoad replaces it with one made from the schedule.
LessonTimeSelectionController::LessonTimeSelectionController(UserLifetime::Token user)
    : user_(std::move(user)), vm_(std::make_unique<CalendarSelectionViewModel>(std::nullopt, mainClockNow())) {}

// The end is remembered as well as applied, because viewDidLoad makes a new view model and has to
// apply it again.
void LessonTimeSelectionController::presetEnd(Clock::Wall end) {
  presetEnd_ = end;
  applyPresetEnd();
}

// Ignores an end that is not later than the start: with a start of 10:00, a preset of 10:00 or
// 9:30 changes nothing, while 10:45 is passed on to the view model.
void LessonTimeSelectionController::applyPresetEnd() {
  if (presetEnd_ && vm_->selection().start < *presetEnd_) vm_->setEnd(*presetEnd_);
}

void LessonTimeSelectionController::loadView() {
  // The interface file: header, the timetable with its overlay, footer.
  ViewController::loadView();
  auto root = view();
  const double width = root->bounds().width();
  const double height = root->bounds().height();
  headerView = std::make_shared<CalendarHeaderView>(Rect(0, 0, width, kHeaderHeight));
  headerView->awakeFromNib();
  root->addSubview(headerView);

  // The area starts at 0 because it is used inside the timetable view, which itself sits below the
  // header. Room for the footer is taken off even when viewDidLoad later hides it.
  const Rect area(0, 0, width, height - kHeaderHeight - kFooterHeight);
  auto timetable = std::make_shared<TimetableView>(Rect(0, kHeaderHeight, width, area.height()));
  // Scrolling shifts the overlay up or down as a whole; without clipping, the frame and the time
  // line would be drawn over the header and footer.
  timetable->setClipsToBounds(true);
  tableView = std::make_shared<platform::ui::TableView>(area);
  tableView->setAccessibilityIdentifier("timetable");
  secondTableView = std::make_shared<platform::ui::TableView>(area);
  // The copy lies on top of the real table, so it must let touches through. Its scroll position is
  // set from the real table in scrollViewDidScroll.
  secondTableView->setUserInteractionEnabled(false);
  timetable->copy = secondTableView;
  timetable->addSubview(tableView);
  timetable->addSubview(secondTableView);
  // Carries the selection frame, the time line and its label, all placed in the table's content
  // coordinates. Scrolling then needs to move just this one view.
  overlayView = std::make_shared<PassthroughView>(area);
  overlayOffset = topConstraint(overlayView);
  // Leaves 56 points on the left for the times and 16 on the right: a width of 400 gives a frame
  // 328 wide, from 56 to 384.
  selectionView = std::make_shared<CalendarSelectionFrameView>(Rect(56, 0, width - 72, area.height()));
  selectionView->awakeFromNib();
  overlayView->addSubview(selectionView);
  // Begins at x 48, where the time label (4 + 44) ends, so the two meet without overlapping.
  currentTimeLine_ = std::make_shared<PixelView>(Rect(48, 0, width - 48, 1));
  currentTimeLine_->setBackgroundColor(platform::Color::rgba(1, 0, 0));
  overlayView->addSubview(currentTimeLine_);
  currentTimeLabel->setFrame(Rect(4, 0, 44, 16));
  currentTimeLabel->setAccessibilityIdentifier("now");
  overlayView->addSubview(currentTimeLabel);
  currentTimeOffset = topConstraint(currentTimeLine_);
  timetable->addSubview(overlayView);
  root->addSubview(timetable);

  footerView->setFrame(Rect(0, height - kFooterHeight, width, kFooterHeight));
  footerButton->setFrame(Rect(16, 10, width - 32, 44));
  footerButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { onFinishNowPressed(); });
  footerView->addSubview(footerButton);
  root->addSubview(footerView);

  headerView->addStepButton->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { onAddTimePressed(); });
  using Item = platform::ui::BarButtonItem;
  cancelButton =
      std::make_shared<Item>(localizedStringForKey("Cancel"), Item::Style::plain, [this] { onCancelPressed(); });
  acceptButton =
      std::make_shared<Item>(localizedStringForKey("Accept"), Item::Style::done, [this] { onAcceptPressed(); });
  navigationItem()->setLeftBarButtonItem(cancelButton);
  navigationItem()->setRightBarButtonItem(acceptButton);
}

// The order matters: the view model comes first, then the callbacks and tables that read it, then
// the first drawing, and last the clock that keeps the time line moving.
void LessonTimeSelectionController::viewDidLoad() {
  const auto tint = educationThemeColor();
  if (auto navigation = navigationController()) {
    navigation->view()->setTintColor(tint);
    navigation->navigationBar()->setTintColor(tint);
  }
  const auto& theme = CalendarTheme::shared();
  view()->setTintColor(theme.tintColor());
  setTitle(localizedStringForKey("Lesson"));
  footerButton->setTitle(localizedStringForKey("Finish lesson now"));

  // Replaces the model from the constructor, so whatever that one held is dropped; the preset end
  // is applied again right after.
  vm_ = std::make_unique<CalendarSelectionViewModel>(schedule_, mainClockNow());
  applyPresetEnd();
  // The callbacks below are stored in views this screen owns. Holding the screen weakly in them
  // avoids a cycle that would keep it alive after it is dismissed.
  std::weak_ptr<LessonTimeSelectionController> weak =
      std::static_pointer_cast<LessonTimeSelectionController>(shared_from_this());

  headerView->setStep(CalendarSelectionViewModel::kStepMinutes);
  // The result tells the header whether the end was taken. The view model decides, and a refusal
  // leaves its selection as the one to show.
  headerView->onEndDateChanged = [weak](Clock::Wall end) {
    auto self = weak.lock();
    if (!self) return false;
    if (self->vm_->setEnd(end)) return true;
    // The field shows the selection's end again once it is no longer edited.
    self->dataDidChange();
    return false;
  };
  headerView->onEndRefused = [weak] {
    auto self = weak.lock();
    if (!self) return;
    const auto& bundle = platform::Bundle::main();
    showAlert(self, "Invalid end time",
              platform::formatLocalized(bundle.localizedString("Type the end as H:MM, later than %@"),
                                        {CalendarTheme::shared().timeText(self->vm_->selection().start)}));
  };
  headerView->parseTime = [weak](std::string_view text) -> std::optional<Clock::Wall> {
    auto self = weak.lock();
    return self ? self->vm_->typedTime(text) : std::nullopt;
  };

  overlayView->setBackgroundColor(platform::Color::clear());
  secondTableView->setBackgroundColor(activeLessonMode_ ? theme.tintColor() : platform::Color::whiteColor());
  // The copy is visible just where the selection frame is, which makes the selected hours appear
  // in other colours. This works because both tables have the same rows, heights and scroll
  // position; a difference in one of them would shift the text inside the frame.
  secondTableView->setMask(selectionView->selectionMask);

  // Both tables share this screen as data source and delegate; cellForRowAt and
  // scrollViewDidScroll tell them apart by address.
  for (const auto& table : {secondTableView, tableView}) {
    table->registerCellClass<CalendarCell>(CalendarCell::kReuseIdentifier);
    auto self = weak.lock();
    table->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(self));
  }
  selectionView->onDragFinished = [weak](double y) {
    if (auto self = weak.lock()) self->selectionDragFinished(y);
  };
  if (activeLessonMode_) {
    theme.styleFilledButton(*footerButton);
  } else {
    footerView->setHidden(true);
  }

  // Set after the preset end is applied, so that change is not reported to this screen; the
  // explicit dataDidChange below does the first drawing.
  vm_->setObserver(std::static_pointer_cast<DataChangeObserver>(weak.lock()));
  // The tables are loaded before dataDidChange, because yOf takes its positions from the row
  // rectangles.
  tableView->reloadData();
  secondTableView->reloadData();
  dataDidChange();
  scrollToSelection(true);

  // Kept in a member, so the minute updates stop being held once the screen is destroyed.
  everyMinute_ = std::make_unique<EveryMinute>(forUser<Clock::Wall>(
      user_, weak.lock(),
      [](LessonTimeSelectionController& picker, Clock::Wall time) { picker.onCurrentDateChanged(time); }));
}

// Copies the constraint constants into the frames. It is also called directly after a constant
// changes, so it sets absolute positions: running it twice moves nothing further.
void LessonTimeSelectionController::viewDidLayoutSubviews() {
  if (overlayOffset) {
    auto frame = overlayView->frame();
    frame.origin.y = overlayOffset->constant();
    overlayView->setFrame(frame);
  }
  if (currentTimeOffset) {
    auto line = currentTimeLine_->frame();
    line.origin.y = currentTimeOffset->constant();
    currentTimeLine_->setFrame(line);
    auto label = currentTimeLabel->frame();
    // Centres the label on the line: with the line at 200 and a label 16 high, the label starts at
    // 192.
    label.origin.y = currentTimeOffset->constant() - label.height() / 2;
    currentTimeLabel->setFrame(label);
  }
}

// Turns a time into a height in the table's content: the top of its row plus the part of the row
// that has passed. With rows 60 points high, row 3 and a fraction of 0.5 give 180 + 30 = 210. The
// table must have its rows loaded.
double LessonTimeSelectionController::yOf(Clock::Wall date) {
  const auto position = vm_->position(date);
  const auto row = tableView->rectForRow(IndexPath(0, static_cast<int>(position.item.index)));
  return row.origin.y + position.fraction * row.height();
}

void LessonTimeSelectionController::onCurrentDateChanged(Clock::Wall time) {
  currentTimeLabel->setText(CalendarTheme::shared().timeText(time));
  currentTimeOffset->setConstant(yOf(time));
  // Changing the constant does not move the line by itself, so the frames are updated here without
  // waiting for a layout pass.
  viewDidLayoutSubviews();
  vm_->updateCurrentTime(time);
}

// Redraws the frame and the header from the view model's selection. The frame is stored as top and
// height: a start at 120 and an end at 210 give an offset of 120 and a height of 90. It returns
// early when there are no views to update yet.
void LessonTimeSelectionController::dataDidChange() {
  if (!isViewLoaded()) return;
  const auto& selection = vm_->selection();
  const double top = yOf(selection.start);
  const double bottom = yOf(selection.end);
  selectionView->offsetConstraint->setConstant(top);
  selectionView->heightConstraint->setConstant(bottom - top);
  selectionView->setNeedsLayout();
  headerView->show(selection);
}

// The reverse of yOf: turns the height where the drag ended into a row number plus a fraction.
// With rows 60 points high, 210 falls in row 3 at 0.5, so the view model gets 3.5.
void LessonTimeSelectionController::selectionDragFinished(double y) {
  const int rows = tableView->numberOfRows(0);
  // An empty table has no row to fall back on, and the last row below would come out as -1.
  if (rows <= 0) return;
  int row = 0;
  if (auto indexPath = tableView->indexPathForRow({0, y})) {
    row = indexPath->row();
  } else {
    // A drag that ends outside the rows counts for the nearest end. Above the first row the
    // clamped fraction gives 0; below the last of 24 rows it gives 23 + 1 = 24, the very end of
    // the timetable.
    row = y < 0 ? 0 : rows - 1;
  }
  const auto rect = tableView->rectForRow(IndexPath(0, row));
  const double fraction = rect.height() > 0 ? std::clamp((y - rect.origin.y) / rect.height(), 0.0, 1.0) : 0.0;
  vm_->dragEnd(row + fraction);
}

// The picker is gone once it is dismissed: the delegate hears what it chose.
void LessonTimeSelectionController::onAcceptPressed() {
  // An end typed and not yet taken is the one chosen: one that cannot be taken starts nothing.
  if (headerView->endTextField->text() != CalendarTheme::shared().timeText(vm_->selection().end) &&
      !headerView->takeTypedEnd())
    return;
  // The end is copied now and the delegate is held weakly, so the completion needs nothing from
  // the picker, which may be gone when it runs.
  dismiss(true, forUser(user_, [delegate = delegate_, end = vm_->selection().end] {
            if (auto d = delegate.lock()) d->setLessonEnd(end);
          }));
}

// Dismisses without a completion: the delegate hears nothing and the lesson keeps its end.
void LessonTimeSelectionController::onCancelPressed() { dismiss(true); }

// Unlike accepting, this does not look at the end typed in the header, since the chosen end plays
// no part in finishing now.
void LessonTimeSelectionController::onFinishNowPressed() {
  dismiss(true, forUser(user_, [delegate = delegate_] {
            if (auto d = delegate.lock()) d->finishLessonNow();
          }));
}

void LessonTimeSelectionController::onAddTimePressed() { vm_->addStep(); }

// Scrolls the real table alone; scrollViewDidScroll carries the copy and the overlay along.
void LessonTimeSelectionController::scrollToSelection(bool animated) {
  const auto position = vm_->position(vm_->selection().start);
  tableView->scrollToRow(IndexPath(0, static_cast<int>(position.item.index)), platform::ui::ScrollPosition::middle,
                         animated);
}

// The same count for both tables, which keeps the copy's rows level with the real ones.
int LessonTimeSelectionController::numberOfRowsInSection(platform::ui::TableView&, int) {
  return static_cast<int>(vm_->intervals().size());
}

std::optional<double> LessonTimeSelectionController::heightForRowAt(platform::ui::TableView&, IndexPath) {
  return kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> LessonTimeSelectionController::cellForRowAt(platform::ui::TableView& table,
                                                                                         IndexPath indexPath) {
  auto cell =
      std::dynamic_pointer_cast<CalendarCell>(table.dequeueReusableCell(CalendarCell::kReuseIdentifier, indexPath));
  if (!cell) cell = std::make_shared<CalendarCell>();
  const auto& slots = vm_->intervals();
  // A row outside the current intervals gets a cell that is not configured, instead of reading
  // past the end.
  if (indexPath.row() < 0 || static_cast<std::size_t>(indexPath.row()) >= slots.size()) return cell;
  const auto& item = slots[static_cast<std::size_t>(indexPath.row())];
  const auto& theme = CalendarTheme::shared();
  if (&table == secondTableView.get()) {
    cell->configure(item, activeLessonMode_ ? theme.themesCellSelectingInPendingLesson() : theme.themesCellSelecting());
  } else {
    // The comparison is strict: with a start of 10:00, an interval that ends at 9:00 is shown as
    // disabled, and one that ends exactly at 10:00 is not.
    cell->configure(
        item, item.interval.end < vm_->selection().start ? theme.themesCellDisabled() : theme.themesCellDefault());
  }
  return cell;
}

// Keeps three things level while scrolling: the real table, its copy and the overlay. Scrolled
// down by 120, the overlay's offset is -120, so a frame at 210 in the content appears at 90.
void LessonTimeSelectionController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (!overlayOffset) return;
  const auto offset = scrollView.contentOffset();
  overlayOffset->setConstant(-offset.y);
  // The copy reports its scrolling to this screen too. Without the check, its own report would set
  // its position again.
  if (&scrollView != secondTableView.get()) secondTableView->setContentOffset(offset);
  viewDidLayoutSubviews();
}

}  // namespace brenvold
