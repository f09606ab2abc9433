// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "kit/catalog/AppType.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

struct BrenvoldApp;

/// The short form of an app that the catalogue lists under "/apps/baseInfo". Every key optional.
struct AppBaseInfo {
  std::optional<std::string> uuid;
  std::optional<AppType> type;
  std::optional<std::string> webClipUrl;
  std::optional<std::string> icon;
  std::optional<std::string> name;
  std::optional<std::string> defaultName;

  /// The short form of a web link (type `webclip`), taking link and icon link from its first
  /// version; no value for any other kind of app or an app without type.
  static std::optional<AppBaseInfo> from(const BrenvoldApp& weblinkApp);

  friend bool operator==(const AppBaseInfo&, const AppBaseInfo&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("type", r.type);
    f("webClipUrl", r.webClipUrl);
    f("icon", r.icon);
    f("name", r.name);
    f("defaultName", r.defaultName);
  }
};

}  // namespace brenvoldkit
