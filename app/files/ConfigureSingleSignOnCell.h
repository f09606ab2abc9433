// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

/// The shares list's single-sign-on row: whether a credential is stored for the signed-in user.
class ConfigureSingleSignOnCell : public platform::ui::TableViewCell {
 public:
  enum class ConfigurationStatus { notConfigured, configured };
  static constexpr const char* kReuseIdentifier = "configureSingleSignOnCell";

  ConfigureSingleSignOnCell(Style style, std::string reuseIdentifier);

  const std::shared_ptr<platform::ui::ImageView>& statusImageView() const { return statusImageView_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return textLabel(); }

  ConfigurationStatus configurationStatus() const { return configurationStatus_; }
  /// Shows "connectedTrue" or "connectedFalse" and the title "Configure Single Sign On".
  void setConfigurationStatus(ConfigurationStatus status);

 private:
  std::shared_ptr<platform::ui::ImageView> statusImageView_ = std::make_shared<platform::ui::ImageView>();
  ConfigurationStatus configurationStatus_ = ConfigurationStatus::notConfigured;
};

}  // namespace brenvold
