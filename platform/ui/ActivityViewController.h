// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

/// The activities of the system's share sheet that a caller can leave out.
namespace ActivityType {
inline constexpr const char* saveToCameraRoll = "SaveToCameraRoll";
inline constexpr const char* copyToPasteboard = "CopyToPasteboard";
inline constexpr const char* print = "Print";
inline constexpr const char* message = "Message";
inline constexpr const char* mail = "Mail";
inline constexpr const char* airDrop = "AirDrop";
}  // namespace ActivityType

/// The system's share sheet for some files. Nothing is shared here: the sheet keeps and shows
/// what it was asked to offer (its items, the activities it leaves out) and closes with "Close",
/// as a user who shares nothing. It presents as a popover (`popoverPresentationController()`).
class ActivityViewController : public ViewController {
 public:
  /// The activity the user chose (none: closed without sharing) and whether it completed.
  using CompletionWithItemsHandler =
      std::function<void(const std::optional<std::string>& activityType, bool completed)>;

  /// `applicationActivities` are the caller's own activities, by name.
  explicit ActivityViewController(std::vector<URL> activityItems, std::vector<std::string> applicationActivities = {});

  const std::vector<URL>& activityItems() const { return items_; }
  const std::vector<std::string>& applicationActivities() const { return applicationActivities_; }
  const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
  void setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }
  void setCompletionWithItemsHandler(CompletionWithItemsHandler handler) { completion_ = std::move(handler); }

  void loadView() override;
  /// The user closes the sheet: it dismisses itself and tells the handler nothing was shared.
  void close();

 private:
  std::vector<URL> items_;
  std::vector<std::string> applicationActivities_;
  std::vector<std::string> excluded_;
  CompletionWithItemsHandler completion_;
};

}  // namespace platform::ui
