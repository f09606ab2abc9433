// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonStudentCell.h"

#include "app/config/ColorHex.h"
#include "app/education/ActiveLesson.h"
#include "app/education/StudentStatusColors.h"

namespace brenvold {

using brenvoldkit::ProblemLevel;
using brenvoldkit::StudentStatus;
using platform::ui::Rect;

// Draws one student of the grid in a tile of 120 by 130 points with fixed frames. setStudent
// stores the student and starts a chain in which the labels update the colours and the colours
// update the status icon, so one call refreshes the tile. The gradient is made later, when the
// tile first moves to a superview; until then the colour code works without it.
LessonStudentCell::LessonStudentCell()
    : CollectionViewCell(Rect(0, 0, 120, 130)), activeColors{colorWithRGBHex(0x409CF4), colorWithRGBHex(0x5670E2)} {
  // The interface file.
  circleView->setFrame(Rect(28, 4, kTileSize, kTileSize));
  nameInitialLabel->setFrame(Rect(0, 0, kTileSize, kTileSize));
  nameInitialLabel->setTextAlignment(platform::TextAlignment::center);
  nameInitialLabel->setTextColor(platform::Color::whiteColor());
  circleView->addSubview(nameInitialLabel);
  contentView()->addSubview(circleView);
  givenNameLabel->setFrame(Rect(0, 72, 120, 20));
  givenNameLabel->setTextAlignment(platform::TextAlignment::center);
  contentView()->addSubview(givenNameLabel);
  surnameLabel->setFrame(Rect(0, 92, 120, 20));
  surnameLabel->setTextAlignment(platform::TextAlignment::center);
  contentView()->addSubview(surnameLabel);
  // Spans 76 to 96 across and 0 to 20 down, so it overlaps the top right corner of the circle,
  // which ends at 92 and starts at 4. Being added after the circle, it is drawn above it.
  statusImage->setFrame(Rect(76, 0, 20, 20));
  statusImage->setHidden(true);
  contentView()->addSubview(statusImage);
  // Leaves 4 points around the circle on each side: the circle starts at 28, 4 and is 64 wide, the
  // outline starts at 24, 0 and is 72 wide.
  selectionOutline->setFrame(Rect(24, 0, kTileSize + 8, kTileSize + 8));
  selectionViewContainer->addSubview(selectionOutline);
  selectionCheckmark->setImage(platform::ui::Image::named("cb_active"));
  selectionCheckmark->setFrame(Rect(0, 0, 20, 20));
  selectionViewContainer->addSubview(selectionCheckmark);
  selectionViewContainer->setFrame(Rect(0, 0, 120, 130));
  selectionViewContainer->setHidden(true);
  contentView()->addSubview(selectionViewContainer);
  selectionCheckmark->setHidden(true);
}

// Wraps the arguments even when both are absent, so `student_` holds a value after this call and a
// missing student shows one level further down.
void LessonStudentCell::configure(const std::optional<brenvoldkit::UserGroupInfo>& student,
                                  const ActiveLesson* activeLesson) {
  setStudent(StudentInLesson(student, activeLesson));
}

void LessonStudentCell::setStudent(std::optional<StudentInLesson> student) {
  student_ = std::move(student);
  updateLabels();
}

void LessonStudentCell::updateLabels() {
  // Two levels can be empty: no StudentInLesson at all, or one without a student, as configure
  // makes it. Testing both keeps the name calls below from running on an absent student.
  const bool named = student_ && student_->student;
  givenNameLabel->setText(named ? std::optional(student_->givenName()) : std::nullopt);
  surnameLabel->setText(named ? std::optional(student_->surname()) : std::nullopt);
  nameInitialLabel->setText(named ? student_->initials() : "UU");
  updateColors();
}

void LessonStudentCell::updateColors() {
  const std::optional<platform::Color> color = student_ ? std::optional(student_->color()) : std::nullopt;
  // The gradient fills the circle and would cover its background, so it shows only for the
  // no-problem colour and is hidden for any other, or for none. The pointer is null until
  // setupIfNeeded has run.
  if (gradient_) gradient_->setHidden(!color || *color != StudentStatusColors::noProblem());
  circleView->setBackgroundColor(color);
  // Without a student the labels keep their last colour, which doesn't show because updateLabels
  // has cleared their text.
  if (color) {
    givenNameLabel->setTextColor(*color);
    surnameLabel->setTextColor(*color);
  }
  updateStatusImage();
}

void LessonStudentCell::updateStatusImage() {
  if (!student_ || student_->mostSevereProblemLevel == ProblemLevel::nothing) {
    statusImage->setHidden(true);
    return;
  }
  const auto level = student_->mostSevereProblemLevel;
  // For an active student the icon is white whatever the level. Otherwise the tint follows the
  // level, and one that is neither warning nor error takes the no-problem colour.
  if (student_->studentStatus == StudentStatus::active) {
    statusImage->setTintColor(platform::Color::whiteColor());
  } else {
    statusImage->setTintColor(level == ProblemLevel::warning ? StudentStatusColors::warning()
                              : level == ProblemLevel::error ? StudentStatusColors::error()
                                                             : StudentStatusColors::noProblem());
  }
  statusImage->setImage(statusIcon(level));
  // Checked after the image is set, so a level for which statusIcon gives no image hides the view.
  statusImage->setHidden(!statusImage->image());
}

// A tile can change its superview many times, and without the flag each move would add another
// gradient view.
void LessonStudentCell::setupIfNeeded() {
  if (setupDone_) return;
  // Half the width, 64 / 2 = 32, makes the square view round, and masking clips the square
  // gradient to that shape.
  circleView->layer().cornerRadius = circleView->bounds().width() / 2;
  circleView->layer().masksToBounds = true;
  gradient_ = std::make_shared<GradientView>(Rect(0, 0, kTileSize, kTileSize));
  gradient_->setColors({activeColors[0], activeColors[1]});
  gradient_->setLocations({0, 1});
  // Both points have x 0.5, so the gradient runs straight down, from 3 percent below the top edge
  // to the bottom.
  gradient_->setStartPoint({0.5, 0.03});
  gradient_->setEndPoint({0.5, 1.0});
  circleView->addSubview(gradient_);
  setupDone_ = true;
}

void LessonStudentCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  selectionCheckmark->setHidden(!selected);
}

void LessonStudentCell::willMoveToSuperview(const std::shared_ptr<platform::ui::View>& newSuperview) {
  CollectionViewCell::willMoveToSuperview(newSuperview);
  setupIfNeeded();
  selectionCheckmark->setHidden(!isSelected());
  // Has to follow setupIfNeeded: a student set before the move met a null gradient, so its
  // visibility is settled only now.
  updateColors();
}

// Takes the colour from the circle and not from the student, so the text tells what the tile
// shows. A base text "AB" with a colour named "red" gives "AB red", an empty base text gives
// "red", and a colour without name adds nothing.
std::string LessonStudentCell::screenText() const {
  std::string text = CollectionViewCell::screenText();
  const auto color = circleView->backgroundColor();
  const std::string name = color ? studentStatusColorName(*color) : "";
  if (!name.empty()) text += (text.empty() ? "" : " ") + name;
  return text;
}

}  // namespace brenvold
