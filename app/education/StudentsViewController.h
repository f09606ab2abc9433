// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <set>

#include "kit/core/Result.h"
#include "kit/education/Lesson.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class ActiveLesson;
class TeacherConsole;

/// What the students grid shows and where the answer of its own reread goes (the classroom).
class StudentsViewControllerDataSource {
 public:
  virtual ~StudentsViewControllerDataSource() = default;
  virtual std::shared_ptr<ActiveLesson> activeLesson() const = 0;
  virtual void handleLessonReload(brenvoldkit::Result<std::shared_ptr<brenvoldkit::Lesson>> result) = 0;
};

/// Told the grid's selected students after every change of them.
class StudentSelectionDelegate {
 public:
  virtual ~StudentSelectionDelegate() = default;
  virtual void studentSelectionChanged(const std::set<platform::ui::IndexPath>& selectedStudents) = 0;
};

/// The classroom's grid of the lesson's students, one round tile each in the student's state
/// colour. Outside editing mode a tap opens the student's problems (segue
/// "ShowStudentsStatusViewController"); in editing mode the selected tiles are the students to be
/// active. Pulling the grid rereads the lesson. The small legend beside it opens the status legend
/// (segue "ShowStudentStatusLegend"). Main thread only.
class StudentsViewController : public platform::ui::ViewController,
                               public platform::ui::CollectionViewDataSource,
                               public platform::ui::CollectionViewDelegate {
 public:
  static constexpr const char* kShowStudentStatusSegue = "ShowStudentsStatusViewController";
  static constexpr const char* kShowLegendSegue = "ShowStudentStatusLegend";
  /// How long after a reread the grid shows it.
  static constexpr double kReloadDelaySeconds = 1.0;

  /// The grid of the classroom over `console`, whose teacher its reread and its delayed reload
  /// belong to.
  explicit StudentsViewController(std::shared_ptr<TeacherConsole> console);

  std::shared_ptr<platform::ui::CollectionView> collectionView;
  std::shared_ptr<platform::ui::View> legendButtonView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::View> activePreviewCircle = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::View> warningPreviewCircle = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::View> errorPreviewCircle = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::View> inactivePreviewCircle = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::Label> legendLabel = std::make_shared<platform::ui::Label>();
  const std::shared_ptr<platform::ui::RefreshControl> refresher = std::make_shared<platform::ui::RefreshControl>();

  std::shared_ptr<StudentsViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<StudentsViewControllerDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
  }
  std::shared_ptr<StudentSelectionDelegate> selectionDelegate() const { return selectionDelegate_.lock(); }
  void setSelectionDelegate(std::weak_ptr<StudentSelectionDelegate> delegate) {
    selectionDelegate_ = std::move(delegate);
  }
  const std::set<platform::ui::IndexPath>& selectedStudents() const { return selectedStudents_; }

  void loadView() override;
  void viewDidLoad() override;
  /// Entering editing mode selects the students who are active in the lesson.
  void setEditing(bool editing, bool animated) override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;

  /// The refresh control's action: rereads the lesson for the classroom.
  virtual void reloadActiveLesson();
  virtual void setupLegend();
  /// The classroom applied a reread: a second later the grid shows it (and, while editing, the
  /// selection made before).
  virtual void lessonReloaded();
  virtual void selectActiveStudents();
  virtual void selectAllStudents();
  virtual void notifySelectionChanged();

  // Collection view
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& collectionView,
                                                                  platform::ui::IndexPath indexPath) override;
  void didSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;
  void didDeselectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;

 private:
  void selectItems(const std::set<platform::ui::IndexPath>& indexPaths);
  void clearSelection();
  void itemSelected(platform::ui::IndexPath indexPath);

  std::shared_ptr<TeacherConsole> console_;
  std::weak_ptr<StudentsViewControllerDataSource> dataSource_;
  std::weak_ptr<StudentSelectionDelegate> selectionDelegate_;
  std::set<platform::ui::IndexPath> selectedStudents_;
};

}  // namespace brenvold
