// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

/// A table cell with one label, taken from its interface file "TestTableViewCell".
class TestTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "TestTableViewCell";

  /// A cell as its interface file builds it, `awakeFromNib` run.
  static std::shared_ptr<TestTableViewCell> fromNib();

  TestTableViewCell();
  /// Nothing beyond the platform's own work.
  void awakeFromNib() {}

  /// The label outlet; the cell's content view holds the label.
  std::weak_ptr<platform::ui::Label> testLabel;
};

}  // namespace brenvold
