// SPDX-License-Identifier: Apache-2.0
#include "app/components/InformationScenes.h"

#include "app/components/ImprintLegalViewController.h"
#include "app/components/JsonScreens.h"
#include "app/components/SoftwareLicensesViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

// Registers factories, not screens: nothing is built until a storyboard asks for its initial
// scene. Each factory then calls settings(), so a screen gets the settings current at that moment.
void registerInformationScenes(const std::function<std::shared_ptr<const ServerSettingsModel>()>& settings) {
  using platform::ui::Storyboard;
  // Each screen in its own navigation controller, which carries the menu button.
  auto inNavigation = [](auto make) {
    // make is copied, and with it its own copy of settings, because the factory outlives this call
    // and the reference passed in.
    return [make]() -> std::shared_ptr<platform::ui::ViewController> {
      return std::make_shared<platform::ui::NavigationController>(make());
    };
  };
  Storyboard::registerInitialScene(
      "Support", inNavigation([settings] { return std::make_shared<SupportViewController>(settings()); }));
  Storyboard::registerInitialScene(
      "Faq", inNavigation([settings] { return std::make_shared<FaqViewController>(settings()); }));
  Storyboard::registerInitialScene(
      "Imprint", inNavigation([settings] { return std::make_shared<ImprintLegalViewController>(settings()); }));
  // Tied to the imprint controller's type and to the identifier its row triggers.
  Storyboard::registerSegue<ImprintLegalViewController>(
      ImprintLegalViewController::licencesSegueIdentifier,
      {platform::ui::SegueKind::push, [] { return std::make_shared<SoftwareLicensesViewController>(); }});
}

}  // namespace brenvold
