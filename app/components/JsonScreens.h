// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/components/JsonRenderingView.h"
#include "app/components/SideMenuButton.h"
#include "platform/foundation/LocalizableKey.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class ServerSettingsModel;

/// A menu screen that is one JSON rendering view, loaded once from the server settings it was made
/// with (the signed-in user's; none: no content).
class JsonContentViewController : public platform::ui::ViewController {
 public:
  explicit JsonContentViewController(std::shared_ptr<const ServerSettingsModel> settings = nullptr)
      : settings_(std::move(settings)) {}

  std::shared_ptr<JsonRenderingView> jsonView;

  void loadView() override;
  void viewDidLoad() override;
  void menuButtonPressed() { revealSideMenu(*this); }

 protected:
  virtual std::string titleKey() const = 0;
  virtual std::string route() const = 0;
  /// The content as compact JSON text; none without it.
  virtual std::optional<std::string> contentJson() const = 0;

  std::shared_ptr<const ServerSettingsModel> settings_;
};

/// The support contacts, through the page's "#/support" route.
class SupportViewController : public JsonContentViewController {
 public:
  using JsonContentViewController::JsonContentViewController;

 protected:
  std::string titleKey() const override { return platform::localizableKey("Contact"); }
  std::string route() const override { return "#/support"; }
  std::optional<std::string> contentJson() const override;
};

/// The FAQ, through the page's "#/faq" route.
class FaqViewController : public JsonContentViewController {
 public:
  using JsonContentViewController::JsonContentViewController;

 protected:
  std::string titleKey() const override { return platform::localizableKey("FAQ"); }
  std::string route() const override { return "#/faq"; }
  std::optional<std::string> contentJson() const override;
};

}  // namespace brenvold
