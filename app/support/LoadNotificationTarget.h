// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"

namespace brenvold {

/// Posted when a picture was loaded for a URL (or failed to load): user information "url" and,
/// when there is a picture, the object "image" (`Notification::userObjects`).
inline constexpr const char* Notify_ImageLoaded = "Notify_ImageLoaded";
/// The same pattern for a response under a key: "key" and, when present, "response".
inline constexpr const char* Notify_ResponseLoaded = "Notify_ResponseLoaded";

/// What a view or cell mixes in to be told when the picture of a URL (or the response of a key)
/// arrives. A subscription lasts until the callback answers true, or until the target goes away.
/// Main thread only.
class LoadNotificationTarget {
 public:
  virtual ~LoadNotificationTarget() = default;

  /// Replaces any earlier subscription of this target for `url`.
  void addNotificationWithURL(const std::string& url);
  /// The picture of `url` arrived (nullptr: it could not be loaded). Answer false to stay
  /// subscribed for later loads of the same URL.
  virtual bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) {
    (void)image;
    (void)url;
    return true;
  }
  void addNotificationForKey(const std::string& key);
  virtual bool responseLoaded(const nlohmann::json& response, const std::string& key) {
    (void)response;
    (void)key;
    return true;
  }
  bool isSubscribedToURL(const std::string& url) const { return imageSubscriptions_.count(url) != 0; }

  static void sendImageLoadedNotification(const platform::ui::ImagePtr& image, const std::string& url);
  /// A null `response` is left out of the user information.
  static void sendResponseLoadedNotification(const nlohmann::json& response, const std::string& key);
  /// Posts `userInfo` as it is, its "key" entry naming the key.
  static void onResponseLoaded(const nlohmann::json& userInfo);

 private:
  void onNotifyImageLoaded(const platform::Notification& notification, const std::string& url);
  void onNotifyResponseLoaded(const platform::Notification& notification, const std::string& key);

  std::map<std::string, platform::NotificationCenter::ObserverToken> imageSubscriptions_;
  std::map<std::string, platform::NotificationCenter::ObserverToken> responseSubscriptions_;
};

}  // namespace brenvold
