// SPDX-License-Identifier: Apache-2.0
#include "app/store/ReadyToReleaseMessageDisplayer.h"

#include "app/session/AppVersionModel.h"
#include "app/session/ReviewWorkflowStepModel.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/AlertController.h"

namespace brenvold {

// Composes a localized message about an app version and shows it as an alert. The class is meant
// to be mixed into a view controller, which then presents the alert; the text can also be had
// alone. Missing values become empty strings, so the message still forms.
std::string ReadyToReleaseMessageDisplayer::readyToReleaseMessage(const AppVersionModel& version) {
  std::string date;
  if (version.releaseDate()) {
    date = platform::DateFormatter::styled(platform::DateFormatter::Style::short_, platform::DateFormatter::Style::none)
               .stringFromDate(*version.releaseDate());
  }
  const auto& step = version.workflowStep();
  // The order name, version, step, date is what the localized format relies on; change both
  // together.
  return platform::formatLocalized(localizedStringForKey("AppVersionReadyToReleaseMessage"),
                                   {version.name().value_or(""), version.version().value_or(""),
                                    step ? step->name.value_or("") : std::string(), date});
}

void ReadyToReleaseMessageDisplayer::showReadyToReleaseMessage(const AppVersionModel& version) {
  // This cast reaches the view controller that the same object also is; for any other object
  // nothing is shown.
  auto* adopter = dynamic_cast<platform::ui::ViewController*>(this);
  if (!adopter) return;
  using platform::ui::AlertAction;
  using platform::ui::AlertController;
  auto alert = std::make_shared<AlertController>(
      platform::formatLocalized(localizedStringForKey("AppVersionReadyToReleaseTitle"), {version.name().value_or("")}),
      readyToReleaseMessage(version), AlertController::Style::alert);
  alert->addAction(std::make_shared<AlertAction>(localizedStringForKey("Ok"), AlertAction::Style::cancel));
  adopter->present(alert, true);
}

}  // namespace brenvold
