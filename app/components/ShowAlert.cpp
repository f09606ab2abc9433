// SPDX-License-Identifier: Apache-2.0
#include "app/components/ShowAlert.h"

#include "app/support/MainQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/AlertController.h"

namespace brenvold {

// Shows a simple alert by queuing both its building and its presentation on the main queue. The
// closure holds copies of the strings and a shared pointer to the controller, so the caller may
// drop its own at once. The controller must not be null, since the queued closure calls present on
// it.
void showAlert(const std::shared_ptr<platform::ui::ViewController>& controller, const std::string& title,
               const std::string& message) {
  // Built on the main queue too: the bundle's tables are read there.
  postToMain([controller, title, message] {
    using platform::ui::AlertAction;
    using platform::ui::AlertController;
    const auto& bundle = platform::Bundle::main();
    auto alert = std::make_shared<AlertController>(bundle.localizedString(title), bundle.localizedString(message),
                                                   AlertController::Style::alert);
    // No handler is attached, so the caller is not told when the alert closes.
    alert->addAction(std::make_shared<AlertAction>(bundle.localizedString("OK"), AlertAction::Style::default_));
    controller->present(alert, true);
  });
}

}  // namespace brenvold
