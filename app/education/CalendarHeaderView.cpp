// SPDX-License-Identifier: Apache-2.0
#include "app/education/CalendarHeaderView.h"

#include "app/education/CalendarTheme.h"
#include "app/education/EducationTheme.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

namespace brenvold {

using platform::ui::Rect;

// Shows a lesson's start, a text field for its end and a button for adding minutes. show writes
// the selection into the view; typed text goes the other way, through parseTime to
// onEndDateChanged, whose result says whether the end was taken. Leaving the field and pressing
// Return both report the end, but a refusal is announced through onEndRefused only after Return.
CalendarHeaderView::CalendarHeaderView(Rect frame) : View(frame) {}

void CalendarHeaderView::awakeFromNib() {
  startLabel->setFrame(Rect(16, 12, 120, 24));
  addSubview(startLabel);
  auto fieldBox = std::make_shared<platform::ui::View>(Rect(140, 8, 80, 32));
  fieldBox->layer().cornerRadius = 4;
  endTextField->setFrame(Rect(4, 0, 72, 32));
  endTextField->setAccessibilityIdentifier("endTime");
  fieldBox->addSubview(endTextField);
  addSubview(fieldBox);
  addStepButton->setFrame(Rect(240, 8, 100, 32));
  addSubview(addStepButton);
  // shared_from_this needs a shared owner, which does not exist yet in the constructor, so the
  // delegate is set here.
  endTextField->setDelegate(std::dynamic_pointer_cast<platform::ui::TextFieldDelegate>(shared_from_this()));
  CalendarTheme::shared().styleOutlineButton(*addStepButton);
  addStepButton->setTitleColor(educationThemeColor(), platform::ui::ControlState::normal);
}

void CalendarHeaderView::setStep(int minutes) {
  const auto& bundle = platform::Bundle::main();
  addStepButton->setTitle(platform::formatLocalized(bundle.localizedString("+ %d min"), {std::to_string(minutes)}));
}

void CalendarHeaderView::show(const DateInterval& selection) {
  const auto& theme = CalendarTheme::shared();
  startLabel->setText(platform::formatLocalized(platform::Bundle::main().localizedString("From %@ to"),
                                                {theme.timeText(selection.start)}));
  // A field being edited is left alone, or an update of the selection would overwrite half-typed
  // text.
  if (!endTextField->isEditing()) endTextField->setText(theme.timeText(selection.end));
}

std::optional<platform::Clock::Wall> CalendarHeaderView::enteredEndDate() const {
  // None when no parser is set or the parser rejects the text.
  return parseTime ? parseTime(endTextField->text()) : std::nullopt;
}

bool CalendarHeaderView::takeTypedEnd() {
  const auto end = enteredEndDate();
  // Taken only if the text parses, a handler is set and the handler accepts the end; otherwise the
  // refusal is logged and announced.
  if (end && onEndDateChanged && onEndDateChanged(*end)) return true;
  platform::Log::info("LessonTime", end ? "End not after the start" : "Invalid date format");
  if (onEndRefused) onEndRefused();
  return false;
}

void CalendarHeaderView::textFieldDidEndEditing(platform::ui::TextField&) {
  // Left without Return: an end that is not taken gives way to the selection's.
  const auto end = enteredEndDate();
  if (end && onEndDateChanged) onEndDateChanged(*end);
}

bool CalendarHeaderView::textFieldShouldReturn(platform::ui::TextField& textField) {
  // A refused end keeps the focus in the field, so the teacher can correct it.
  if (takeTypedEnd()) textField.resignFirstResponder();
  return false;
}

}  // namespace brenvold
