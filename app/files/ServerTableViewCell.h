// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

/// The row of one share in the shares list: its address (or what stands for a managed one) and
/// the outcome of its last check.
class ServerTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "serverTableViewCell";
  /// The status icon's size while it shows.
  static constexpr double kCheckStatusImageSize = 25;

  ServerTableViewCell(Style style, std::string reuseIdentifier);

  const std::shared_ptr<platform::ui::Label>& serverURL() const { return textLabel(); }
  const std::shared_ptr<platform::ui::ImageView>& checkStatusImage() const { return checkStatusImage_; }
  const std::shared_ptr<platform::ui::LayoutConstraint>& checkStatusImageSize() const { return checkStatusImageSize_; }
  const std::shared_ptr<platform::ui::LayoutConstraint>& checkImageTrailingConstraint() const {
    return checkImageTrailingConstraint_;
  }

  const std::optional<bool>& checkSuccessful() const { return checkSuccessful_; }
  /// Absent: no icon (size 0); true or false: "connectedTrue" or "connectedFalse" at size 25.
  void setCheckSuccessful(std::optional<bool> successful);

 private:
  std::shared_ptr<platform::ui::ImageView> checkStatusImage_ = std::make_shared<platform::ui::ImageView>();
  std::shared_ptr<platform::ui::LayoutConstraint> checkStatusImageSize_;
  std::shared_ptr<platform::ui::LayoutConstraint> checkImageTrailingConstraint_;
  std::optional<bool> checkSuccessful_;
};

}  // namespace brenvold
