// SPDX-License-Identifier: Apache-2.0
#include "app/components/JsonScreens.h"

#include "app/olderclient/ServerSettingsModel.h"
#include "platform/foundation/Bundle.h"

namespace brenvold {

// Fills a menu screen with one JSON view and loads it with content taken from the server settings.
// `loadView` makes the view first, then `viewDidLoad` asks the subclass for its title key, JSON
// and route.
void JsonContentViewController::loadView() {
  ViewController::loadView();
  jsonView = std::make_shared<JsonRenderingView>(view()->bounds());
  jsonView->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth |
                                platform::ui::AutoresizingMask::flexibleHeight);
  view()->addSubview(jsonView);
}

void JsonContentViewController::viewDidLoad() {
  setTitle(platform::Bundle::main().localizedString(titleKey()));
  addSideMenuButton(shared_from_this());
  if (jsonView) jsonView->load(contentJson(), route());
}

// Two cases give no content: no settings, or settings without support JSON. In both, the view's
// `load` returns without loading the page.
std::optional<std::string> SupportViewController::contentJson() const {
  const auto& settings = settings_;
  auto support = settings ? settings->supportJson() : std::nullopt;
  return support ? std::optional(support->dump()) : std::nullopt;
}

std::optional<std::string> FaqViewController::contentJson() const {
  const auto& settings = settings_;
  return settings ? std::optional(settings->faqsJson()) : std::nullopt;
}

}  // namespace brenvold
