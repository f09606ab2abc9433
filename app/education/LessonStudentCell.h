// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "app/components/GradientView.h"
#include "app/education/StudentInLesson.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace brenvold {

class ActiveLesson;

/// A tile of the students grid: a round mark in the student's state colour with the initials, the
/// given name and surname in that colour, and the icon of the most severe problem. In editing mode
/// a checkmark shows whether the tile is selected. The screen text names the state colour.
class LessonStudentCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "LessonStudentCell";
  static constexpr double kTileSize = 64;

  LessonStudentCell();

  std::shared_ptr<platform::ui::View> circleView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::Label> givenNameLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> surnameLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> nameInitialLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::ImageView> statusImage = std::make_shared<platform::ui::ImageView>();
  std::shared_ptr<platform::ui::View> selectionViewContainer = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::ImageView> selectionCheckmark = std::make_shared<platform::ui::ImageView>();
  std::shared_ptr<platform::ui::View> selectionOutline = std::make_shared<platform::ui::View>();

  /// Blue from 0x409CF4 to 0x5670E2, the gradient of a student without problem.
  const std::array<platform::Color, 2> activeColors;

  /// A tile for `student` (may be absent) in the lesson of `activeLesson` (may be absent).
  virtual void configure(const std::optional<brenvoldkit::UserGroupInfo>& student, const ActiveLesson* activeLesson);
  virtual void updateColors();
  virtual void updateStatusImage();
  /// Once per tile: the round mark and its gradient.
  virtual void setupIfNeeded();

  const std::optional<StudentInLesson>& student() const { return student_; }
  /// Shows the names, then the colours and the icon.
  void setStudent(std::optional<StudentInLesson> student);
  bool setupDone() const { return setupDone_; }
  /// Absent until the one-time setup.
  const std::shared_ptr<GradientView>& gradient() const { return gradient_; }
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { editing_ = editing; }

  void setSelected(bool selected) override;
  void willMoveToSuperview(const std::shared_ptr<platform::ui::View>& newSuperview) override;
  std::string screenText() const override;

 private:
  void updateLabels();

  std::optional<StudentInLesson> student_;
  bool setupDone_ = false;
  std::shared_ptr<GradientView> gradient_;
  bool editing_ = false;
};

}  // namespace brenvold
