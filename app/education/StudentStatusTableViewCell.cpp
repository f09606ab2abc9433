// SPDX-License-Identifier: Apache-2.0
#include "app/education/StudentStatusTableViewCell.h"

#include "app/education/StudentInLesson.h"
#include "app/education/StudentStatusColors.h"

namespace brenvold {

using brenvoldkit::ProblemLevel;
using platform::ui::Rect;

// Draws one row of a student's problem list as a round coloured mark with the level's icon over
// it. Setting a row model stores it and calls `update()`, which repaints mark and icon from the
// model's level; the label's text is left to the controller. `screenText` reads the mark's
// background colour back and adds its name.
StudentStatusTableViewCell::StudentStatusTableViewCell(Style style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)), descriptionLabel(textLabel()) {
  circleView->setFrame(Rect(8, 12, 20, 20));
  contentView()->addSubview(circleView);
  // Shares its centre with the mark: 10 + 16 / 2 and 8 + 20 / 2 are both 18 across, 14 + 8 and 12
  // + 10 both 22 down.
  statusIconView->setFrame(Rect(10, 14, 16, 16));
  contentView()->addSubview(statusIconView);
}

void StudentStatusTableViewCell::setConcreteStudentStatusModel(std::shared_ptr<ConcreteStudentStatusModel> row) {
  row_ = std::move(row);
  update();
}

void StudentStatusTableViewCell::update() {
  circleView->layer().cornerRadius = circleView->bounds().width() / 2;
  circleView->layer().masksToBounds = true;
  // Without a model, colour and icon are cleared so that a reused cell does not keep the last
  // row's level.
  if (!row_) {
    circleView->setBackgroundColor(std::nullopt);
    statusIconView->setImage(nullptr);
    return;
  }
  const auto level = row_->problemLevel;
  // Levels other than warning and error share the no-problem colour; info still differs from
  // `nothing` by its icon.
  circleView->setBackgroundColor(level == ProblemLevel::warning ? StudentStatusColors::warning()
                                 : level == ProblemLevel::error ? StudentStatusColors::error()
                                                                : StudentStatusColors::noProblem());
  statusIconView->setImage(statusIcon(level));
}

std::string StudentStatusTableViewCell::screenText() const {
  std::string text = TableViewCell::screenText();
  const auto& color = circleView->backgroundColor();
  const std::string name = color ? studentStatusColorName(*color) : "";
  if (!name.empty()) text += (text.empty() ? "" : " ") + name;
  return text;
}

}  // namespace brenvold
