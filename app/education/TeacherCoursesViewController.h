// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "app/education/EducationSessionPort.h"
#include "kit/education/Course.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// Told the course the teacher chose; none when the choice was taken back.
class TeacherCoursesViewControllerDelegate {
 public:
  virtual ~TeacherCoursesViewControllerDelegate() = default;
  virtual void setSelectedCourse(std::optional<brenvoldkit::Course> course) = 0;
};

/// The grid of the courses the teacher teaches, as the session loaded them at sign-in (the grid
/// never loads them itself). A tap chooses a course; a second tap on the chosen tile takes the
/// choice back.
class TeacherCoursesViewController : public platform::ui::ViewController,
                                     public platform::ui::CollectionViewDataSource,
                                     public platform::ui::CollectionViewDelegate {
 public:
  explicit TeacherCoursesViewController(std::shared_ptr<EducationSessionPort> session);

  const std::shared_ptr<platform::ui::CollectionView>& collectionView() const { return collectionView_; }
  std::shared_ptr<TeacherCoursesViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TeacherCoursesViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  void loadView() override;

  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& collectionView,
                                                                  platform::ui::IndexPath indexPath) override;
  bool shouldSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;
  void didSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;

 private:
  std::span<const brenvoldkit::Course> courses() const;

  std::shared_ptr<EducationSessionPort> session_;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
  std::weak_ptr<TeacherCoursesViewControllerDelegate> delegate_;
};

}  // namespace brenvold
