// SPDX-License-Identifier: Apache-2.0
#include "app/education/TeacherCoursesCollectionViewCell.h"

#include "app/config/ColorHex.h"

namespace brenvold {

using platform::ui::Rect;

// Builds a course tile in code and keeps its colours in step with selection. The constructor
// places the gradient first and the label after it, so the name is drawn on top. setUpAppearance
// and setSelected both end in updateGradient, which picks the colour pair from isSelected().
TeacherCoursesCollectionViewCell::TeacherCoursesCollectionViewCell() : CollectionViewCell(Rect(0, 0, 160, 80)) {
  backgroundColorView->setFrame(Rect(0, 0, 160, 80));
  contentView()->addSubview(backgroundColorView);
  courseNameLabel->setFrame(Rect(8, 0, 144, 80));
  courseNameLabel->setTextAlignment(platform::TextAlignment::center);
  courseNameLabel->setTextColor(platform::Color::whiteColor());
  contentView()->addSubview(courseNameLabel);
  setUpAppearance();
}

void TeacherCoursesCollectionViewCell::setCourse(const brenvoldkit::Course& course) {
  courseNameLabel->setText(course.name ? *course.name : "\u2013");
}

void TeacherCoursesCollectionViewCell::setUpAppearance() {
  // Two layers share the work: the content layer clips the gradient to the rounded corners, while
  // the outer layer stays unclipped, because masking it would cut off the shadow drawn outside its
  // bounds.
  contentView()->layer().cornerRadius = 8;
  contentView()->layer().masksToBounds = true;
  layer().shadowColor = platform::Color::rgba(0, 0, 0, 0.5);
  layer().shadowOffset = {0, 0};
  layer().shadowRadius = 1;
  layer().shadowOpacity = 1;
  layer().masksToBounds = false;
  updateGradient();
}

void TeacherCoursesCollectionViewCell::setSelected(bool selected) {
  // The base class goes first, since updateGradient reads isSelected() and would otherwise paint
  // the previous state.
  CollectionViewCell::setSelected(selected);
  updateGradient();
}

void TeacherCoursesCollectionViewCell::updateGradient() {
  backgroundColorView->setColors(isSelected() ? std::vector{colorWithRGBHex(0x409CF4), colorWithRGBHex(0x5670E2)}
                                              : std::vector{colorWithRGBHex(0x9B9B9B), colorWithRGBHex(0x828181)});
}

}  // namespace brenvold
