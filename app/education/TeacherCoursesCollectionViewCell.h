// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/components/GradientView.h"
#include "kit/education/Course.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

namespace brenvold {

/// A course tile: the course's name on a rounded card, blue when chosen and grey otherwise.
class TeacherCoursesCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "TeacherCoursesCollectionViewCell";

  TeacherCoursesCollectionViewCell();

  std::shared_ptr<platform::ui::Label> courseNameLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<GradientView> backgroundColorView = std::make_shared<GradientView>();

  /// Shows the course's name; an en dash for a course without one. The tile keeps nothing else of
  /// it: a course may list thousands of members, and a tap finds the course by its place.
  void setCourse(const brenvoldkit::Course& course);

  virtual void updateGradient();
  /// Once, as the interface file loads the tile: rounded card with a shadow around it.
  virtual void setUpAppearance();

  void setSelected(bool selected) override;
};

}  // namespace brenvold
