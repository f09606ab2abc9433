// SPDX-License-Identifier: Apache-2.0
#include "app/education/CalendarCell.h"

namespace brenvold {

using platform::ui::Rect;

// Shows a lesson hour's name and its time span side by side, both in the theme's text colour; the
// span is formatted by the shared calendar theme.
CalendarCell::CalendarCell(Style style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  counterLabel->setFrame(Rect(16, 8, 40, 20));
  contentView()->addSubview(counterLabel);
  intervalLabel->setFrame(Rect(64, 8, 200, 20));
  contentView()->addSubview(intervalLabel);
}

void CalendarCell::configure(const CalendarSelectionViewModel::Item& item, const CalendarTheme::CellTheme& theme) {
  // A slot without a lesson clears both labels, since a reused row would otherwise keep the
  // previous hour's text.
  if (!item.lesson) {
    counterLabel->setText(std::nullopt);
    intervalLabel->setText(std::nullopt);
    return;
  }
  counterLabel->setText(item.lesson->name);
  counterLabel->setTextColor(theme.textColor);
  intervalLabel->setText(CalendarTheme::shared().intervalText(item.interval.start, item.interval.end));
  intervalLabel->setTextColor(theme.textColor);
}

}  // namespace brenvold
