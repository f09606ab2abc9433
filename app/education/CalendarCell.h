// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "app/education/CalendarSelectionViewModel.h"
#include "app/education/CalendarTheme.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

/// A row of the lesson time picker: the lesson hour's name and its times; empty for the default
/// two-hour slots.
class CalendarCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "CalendarCell";

  explicit CalendarCell(Style style = Style::default_, std::string reuseIdentifier = kReuseIdentifier);

  std::shared_ptr<platform::ui::Label> counterLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> intervalLabel = std::make_shared<platform::ui::Label>();

  void configure(const CalendarSelectionViewModel::Item& item, const CalendarTheme::CellTheme& theme);
};

}  // namespace brenvold
