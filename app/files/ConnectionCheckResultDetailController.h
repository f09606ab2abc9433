// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/files/ShareConnectionError.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// How a check result shows: its text and the name of its icon.
struct ConnectionCheckPresentation {
  std::string text;
  std::string iconName;
};
/// Not checked yet, successful, or failed with the error's message.
ConnectionCheckPresentation connectionCheckPresentation(const std::optional<ShareCheckResult>& result);

/// The "Connection Check" screen: the full text of a share's check result.
class ConnectionCheckResultDetailController : public platform::ui::ViewController {
 public:
  const std::shared_ptr<platform::ui::ImageView>& connectionCheckIcon() const { return connectionCheckIcon_; }
  const std::shared_ptr<platform::ui::TextView>& connectionCheckLabel() const { return connectionCheckLabel_; }
  const std::optional<ShareCheckResult>& connectionCheckResult() const { return connectionCheckResult_; }
  void setConnectionCheckResult(std::optional<ShareCheckResult> result) { connectionCheckResult_ = std::move(result); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  std::shared_ptr<platform::ui::ImageView> connectionCheckIcon_ = std::make_shared<platform::ui::ImageView>();
  std::shared_ptr<platform::ui::TextView> connectionCheckLabel_ = std::make_shared<platform::ui::TextView>();
  std::optional<ShareCheckResult> connectionCheckResult_;
};

}  // namespace brenvold
