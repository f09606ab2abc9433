// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/education/DateInterval.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace brenvold {

/// The top of the lesson time picker: "From <start> to", the end as a field the teacher can type
/// into, and the step button. A typed end is handed on when it reads as a time; on Return, one that
/// is not taken is refused aloud and stays to be mended.
class CalendarHeaderView : public platform::ui::View, public platform::ui::TextFieldDelegate {
 public:
  using Parser = std::function<std::optional<platform::Clock::Wall>(std::string_view text)>;

  explicit CalendarHeaderView(platform::ui::Rect frame = {});

  std::shared_ptr<platform::ui::Label> startLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::TextField> endTextField = std::make_shared<platform::ui::TextField>();
  std::shared_ptr<platform::ui::Button> addStepButton =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);

  /// Gets each readable typed end; answers whether it was taken.
  std::function<bool(platform::Clock::Wall)> onEndDateChanged;
  /// Hears of a typed end that was not taken, on Return (or when it is asked for).
  std::function<void()> onEndRefused;
  /// Reads a typed time (the picker's day at the typed hour and minute).
  Parser parseTime;

  /// As the interface file loads the header: its views, the field's delegate and the step
  /// button's look.
  void awakeFromNib();
  /// The step button's title, "+ %d min".
  void setStep(int minutes);
  /// The selection's start and, unless the teacher is typing, its end.
  void show(const DateInterval& selection);
  /// The field's text as a time; none when it does not read as one.
  std::optional<platform::Clock::Wall> enteredEndDate() const;
  /// Hands on the typed end; false, refused aloud, when it was not taken.
  bool takeTypedEnd();

  void textFieldDidEndEditing(platform::ui::TextField& textField) override;
  bool textFieldShouldReturn(platform::ui::TextField& textField) override;
};

}  // namespace brenvold
