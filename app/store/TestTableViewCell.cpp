// SPDX-License-Identifier: Apache-2.0
#include "app/store/TestTableViewCell.h"

#include "app/store/NibViews.h"

namespace brenvold {

namespace {

// Builds a cell in code with the frame its interface file would give it, then hands it out through
// fromNib. The content view must take the label first: testLabel is weak and would expire once
// this function returns.
std::shared_ptr<TestTableViewCell> buildCell() {
  auto cell = std::make_shared<TestTableViewCell>();
  auto label = std::make_shared<platform::ui::Label>(platform::ui::Rect(16, 11, 288, 21));
  label->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth);
  cell->contentView()->addSubview(label);
  cell->testLabel = label;
  cell->awakeFromNib();
  return cell;
}

}  // namespace

TestTableViewCell::TestTableViewCell() : TableViewCell(Style::default_, kReuseIdentifier) {}

std::shared_ptr<TestTableViewCell> TestTableViewCell::fromNib() {
  return viewFromNib<TestTableViewCell>(kReuseIdentifier, buildCell);
}

}  // namespace brenvold
