// SPDX-License-Identifier: Apache-2.0
#include "app/support/LoadNotificationTarget.h"

#include <any>

namespace brenvold {
namespace {

// Connects targets with the notification centre in both directions: static senders post a loaded
// picture or response, and a target's observers pick out the ones meant for them. An observer
// hears each post of its name and compares the "url" or "key" text with its own copy before it
// passes the content to the virtual callback. The callback's answer decides whether the token
// stays in the target's map, and the token's place there is what keeps the subscription.
std::string entryText(const nlohmann::json& userInfo, const char* key) {
  if (!userInfo.is_object()) return {};
  auto found = userInfo.find(key);
  return found != userInfo.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

// Senders are texts, which the notification centre cannot compare by identity: the URL or key in
// the user information picks the subscription instead.
void LoadNotificationTarget::addNotificationWithURL(const std::string& url) {
  auto& center = platform::NotificationCenter::defaultCenter();
  // The earlier token goes before the new observer is added, so the two do not overlap for one
  // URL.
  imageSubscriptions_.erase(url);
  imageSubscriptions_[url] = center.addObserver(Notify_ImageLoaded, nullptr, [this, url](const auto& notification) {
    if (entryText(notification.userInfo, "url") == url) onNotifyImageLoaded(notification, url);
  });
}

void LoadNotificationTarget::onNotifyImageLoaded(const platform::Notification& notification, const std::string& url) {
  platform::ui::ImagePtr image;
  if (auto found = notification.userObjects.find("image"); found != notification.userObjects.end()) {
    // The pointer form of any_cast gives nullptr for another type instead of throwing. The object
    // must be held as exactly ImagePtr, as sendImageLoadedNotification stores it; otherwise the
    // callback gets a null picture.
    if (auto* held = std::any_cast<platform::ui::ImagePtr>(&found->second)) image = *held;
  }
  if (imageLoaded(image, url)) imageSubscriptions_.erase(url);
}

void LoadNotificationTarget::addNotificationForKey(const std::string& key) {
  auto& center = platform::NotificationCenter::defaultCenter();
  responseSubscriptions_.erase(key);
  responseSubscriptions_[key] =
      center.addObserver(Notify_ResponseLoaded, nullptr, [this, key](const auto& notification) {
        if (entryText(notification.userInfo, "key") == key) onNotifyResponseLoaded(notification, key);
      });
}

void LoadNotificationTarget::onNotifyResponseLoaded(const platform::Notification& notification,
                                                    const std::string& key) {
  nlohmann::json response;
  // Without a "response" entry the value stays null, so the callback sees what was given to
  // sendResponseLoadedNotification even when that was null.
  if (auto found = notification.userInfo.find("response"); found != notification.userInfo.end()) response = *found;
  if (responseLoaded(response, key)) responseSubscriptions_.erase(key);
}

void LoadNotificationTarget::sendImageLoadedNotification(const platform::ui::ImagePtr& image, const std::string& url) {
  platform::Notification notification{Notify_ImageLoaded, nullptr, {{"url", url}}, {}};
  if (image) notification.userObjects["image"] = image;
  platform::NotificationCenter::defaultCenter().post(notification);
}

void LoadNotificationTarget::sendResponseLoadedNotification(const nlohmann::json& response, const std::string& key) {
  // The library reads a list of pairs that start with a text as an object, so this is {"key":
  // key}.
  nlohmann::json userInfo{{"key", key}};
  if (!response.is_null()) userInfo["response"] = response;
  onResponseLoaded(userInfo);
}

void LoadNotificationTarget::onResponseLoaded(const nlohmann::json& userInfo) {
  platform::NotificationCenter::defaultCenter().post(Notify_ResponseLoaded, nullptr, userInfo);
}

}  // namespace brenvold
