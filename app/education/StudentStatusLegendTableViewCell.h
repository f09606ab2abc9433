// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

/// A row of the status legend: a round mark in a state's colour and its explanation. The screen
/// text names the mark's colour.
class StudentStatusLegendTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "StudentStatusLegendTableViewCell";
  /// The height the row's content takes.
  static constexpr double kFittedHeight = 56;

  explicit StudentStatusLegendTableViewCell(Style style = Style::default_,
                                            std::string reuseIdentifier = kReuseIdentifier);

  std::shared_ptr<platform::ui::View> statusCircleView = std::make_shared<platform::ui::View>();
  /// The row's own text label.
  std::shared_ptr<platform::ui::Label> statusDescriptionLabelView;

  /// Rounds the mark.
  void awakeFromNib();
  std::string screenText() const override;
};

}  // namespace brenvold
