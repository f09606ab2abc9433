// SPDX-License-Identifier: Apache-2.0
#include "app/education/StudentStatusLegendTableViewCell.h"

#include "app/education/StudentInLesson.h"

namespace brenvold {

// Builds one legend row from a square view, clipped to a circle as the colour mark, and the cell's
// own text label. The constructor sets the frame before it calls `awakeFromNib`, because the
// corner radius is taken from the width.
StudentStatusLegendTableViewCell::StudentStatusLegendTableViewCell(Style style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)), statusDescriptionLabelView(textLabel()) {
  statusCircleView->setFrame(platform::ui::Rect(8, 12, 20, 20));
  contentView()->addSubview(statusCircleView);
  awakeFromNib();
}

void StudentStatusLegendTableViewCell::awakeFromNib() {
  // Half the width turns the square into a circle: 20 / 2 = 10.
  statusCircleView->layer().cornerRadius = statusCircleView->bounds().width() / 2;
  statusCircleView->layer().masksToBounds = true;
}

std::string StudentStatusLegendTableViewCell::screenText() const {
  std::string text = TableViewCell::screenText();
  const auto& color = statusCircleView->backgroundColor();
  const std::string name = color ? studentStatusColorName(*color) : "";
  if (!name.empty()) text += (text.empty() ? "" : " ") + name;
  return text;
}

}  // namespace brenvold
