// SPDX-License-Identifier: Apache-2.0
#include "app/shell/SystemMessages.h"

#include <algorithm>

#include "platform/media/CaptureAuthorization.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/UserNotificationCenter.h"

namespace brenvold {
namespace {

using platform::media::CaptureMediaType;
using platform::ui::ScreenText;
using platform::ui::UserNotificationCenter;

std::string bannerLine(const platform::ui::NotificationContent& content) {
  if (content.title.empty() && content.body.empty()) return {};
  std::string line = "Notification";
  for (const auto* text : {&content.title, &content.body}) {
    if (!text->empty()) line += " " + ScreenText::quote(*text);
  }
  return line + "\n";
}

std::string promptLine(CaptureMediaType type) {
  const std::string device = type == CaptureMediaType::video ? "camera" : "microphone";
  return "System asks: " + device + " access (answer: access " + device + " grant|deny)\n";
}

}  // namespace

SystemMessages::SystemMessages() : bannersSeen_(UserNotificationCenter::current().deliveredNotifications().size()) {}

std::string SystemMessages::lines() {
  std::string text;
  const auto& delivered = UserNotificationCenter::current().deliveredNotifications();
  for (std::size_t i = std::min(bannersSeen_, delivered.size()); i < delivered.size(); ++i) {
    text += bannerLine(delivered[i].content);
  }
  for (const auto type : platform::media::CaptureAuthorization::shared().pendingPrompts()) text += promptLine(type);
  return text;
}

void SystemMessages::userActs() { bannersSeen_ = UserNotificationCenter::current().deliveredNotifications().size(); }

}  // namespace brenvold
