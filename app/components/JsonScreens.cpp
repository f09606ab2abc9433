// SPDX-License-Identifier: Apache-2.0
#include "app/components/JsonScreens.h"

#include "app/components/SideMenuButton.h"
#include "app/shell/OlderClientSession.h"
#include "app/shell/ServerSettingsModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Device.h"

namespace brenvold {
namespace {

std::shared_ptr<JsonRenderingView> makeJsonView(platform::ui::ViewController& screen) {
  screen.ViewController::loadView();
  auto view = std::make_shared<JsonRenderingView>(screen.view()->bounds());
  view->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth | platform::ui::AutoresizingMask::flexibleHeight);
  screen.view()->addSubview(view);
  return view;
}

/// Compact JSON text of the server settings' part `pick` gives; none without settings or part.
template <class Pick>
std::optional<std::string> settingsJson(Pick pick) {
  auto settings = olderClientSession().serverSettings();
  if (!settings) return std::nullopt;
  return pick(*settings);
}

}  // namespace

void SupportViewController::loadView() { jsonView = makeJsonView(*this); }

void SupportViewController::viewDidLoad() {
  setTitle(platform::Bundle::main().localizedString("Contact"));
  addSideMenuButton(shared_from_this());
  if (!jsonView) return;
  jsonView->load(settingsJson([](const ServerSettingsModel& settings) -> std::optional<std::string> {
                   auto support = settings.supportJson();
                   return support ? std::optional(support->dump()) : std::nullopt;
                 }),
                 "#/support");
}

void FaqViewController::loadView() { jsonView = makeJsonView(*this); }

void FaqViewController::viewDidLoad() {
  setTitle(platform::Bundle::main().localizedString("FAQ"));
  addSideMenuButton(shared_from_this());
  if (!jsonView) return;
  jsonView->load(settingsJson([](const ServerSettingsModel& settings) -> std::optional<std::string> {
                   return nlohmann::json(settings.faqsJson()).dump();
                 }),
                 "#/faq");
}

}  // namespace brenvold
