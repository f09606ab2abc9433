// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "app/education/StudentStatusModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

/// A row of the problems screen: a round mark in the problem level's colour, the level's icon and
/// the problem's text. The screen text names the mark's colour.
class StudentStatusTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "StudentStatusTableViewCell";

  explicit StudentStatusTableViewCell(Style style = Style::default_, std::string reuseIdentifier = kReuseIdentifier);

  std::shared_ptr<platform::ui::View> circleView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::ImageView> statusIconView = std::make_shared<platform::ui::ImageView>();
  /// The row's own text label.
  std::shared_ptr<platform::ui::Label> descriptionLabel;

  const std::shared_ptr<ConcreteStudentStatusModel>& concreteStudentStatusModel() const { return row_; }
  /// Shows the row's level.
  void setConcreteStudentStatusModel(std::shared_ptr<ConcreteStudentStatusModel> row);
  virtual void update();

  std::string screenText() const override;

 private:
  std::shared_ptr<ConcreteStudentStatusModel> row_;
};

}  // namespace brenvold
