// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>

#include "app/education/CalendarHeaderView.h"
#include "app/education/CalendarSelectionFrameView.h"
#include "app/education/CalendarSelectionViewModel.h"
#include "app/education/EveryMinute.h"
#include "app/support/UserLifetime.h"
#include "kit/accounts/LessonScheduleSettings.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// Hears the end the teacher accepted in the lesson time picker, or that the lesson is to end now.
class LessonTimeSelectionControllerDelegate {
 public:
  virtual ~LessonTimeSelectionControllerDelegate() = default;
  virtual void setLessonEnd(platform::Clock::Wall end) = 0;
  virtual void finishLessonNow() = 0;
};

/// The lesson time picker: today's timetable as rows, a frame over the rows from the selection's
/// start to its end, and the current time. The end is dragged (the frame's lower edge), typed (the
/// header's field) or stepped by 15 minutes. Accept hands the end to the delegate once the picker
/// is dismissed; a running lesson can also be finished now. It sends nothing itself, and once the
/// teacher left it tells its delegate nothing and its minute tick does nothing. Main thread only;
/// the minute tick and the drag hold the picker weakly.
class LessonTimeSelectionController : public platform::ui::ViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public DataChangeObserver {
 public:
  static constexpr double kRowHeight = 60;
  static constexpr double kHeaderHeight = 48;
  static constexpr double kFooterHeight = 64;

  /// A picker for the teacher of `user`.
  explicit LessonTimeSelectionController(UserLifetime::Token user);

  const CalendarSelectionViewModel& vm() const { return *vm_; }
  std::shared_ptr<LessonTimeSelectionControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<LessonTimeSelectionControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::optional<brenvoldkit::LessonScheduleSettings>& lessonScheduleSettings() const { return schedule_; }
  void setLessonScheduleSettings(std::optional<brenvoldkit::LessonScheduleSettings> schedule) {
    schedule_ = std::move(schedule);
  }
  bool activeLessonMode() const { return activeLessonMode_; }
  void setActiveLessonMode(bool active) { activeLessonMode_ = active; }
  /// An end the selection takes when it starts before it; kept for the model the view load builds.
  void presetEnd(platform::Clock::Wall end);

  std::shared_ptr<platform::ui::BarButtonItem> cancelButton;
  std::shared_ptr<platform::ui::BarButtonItem> acceptButton;
  std::shared_ptr<CalendarHeaderView> headerView;
  std::shared_ptr<CalendarSelectionFrameView> selectionView;
  std::shared_ptr<platform::ui::Label> currentTimeLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::LayoutConstraint> overlayOffset;
  std::shared_ptr<platform::ui::LayoutConstraint> currentTimeOffset;
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::View> overlayView;
  std::shared_ptr<platform::ui::TableView> secondTableView;
  std::shared_ptr<platform::ui::View> footerView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::Button> footerButton =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  const std::unique_ptr<EveryMinute>& everyMinute() const { return everyMinute_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  /// The minute tick: the current time's label and line, then the model's current time.
  virtual void onCurrentDateChanged(platform::Clock::Wall now);
  /// The frame's lower edge was let go at `y` (the timetable's coordinates).
  virtual void selectionDragFinished(double y);
  /// Lays the frame over the selection and shows it in the header.
  void dataDidChange() override;
  void onAcceptPressed();
  void onCancelPressed();
  void onFinishNowPressed();
  void onAddTimePressed();
  void scrollToSelection(bool animated);

  // Tables
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
  std::optional<double> heightForRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

 private:
  /// The y in the timetable of a point in time: its slot's row top plus its part of the row.
  double yOf(platform::Clock::Wall date);
  void applyPresetEnd();

  UserLifetime::Token user_;
  std::unique_ptr<CalendarSelectionViewModel> vm_;
  std::weak_ptr<LessonTimeSelectionControllerDelegate> delegate_;
  std::optional<brenvoldkit::LessonScheduleSettings> schedule_;
  bool activeLessonMode_ = true;
  std::optional<platform::Clock::Wall> presetEnd_;
  std::unique_ptr<EveryMinute> everyMinute_;
  std::shared_ptr<platform::ui::View> currentTimeLine_;
};

}  // namespace brenvold
