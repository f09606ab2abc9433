// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kit/catalog/AppBaseInfo.h"
#include "kit/catalog/IosSystemAppItem.h"
#include "kit/catalog/VppLicenseBaseInfo.h"

namespace brenvold {

class AppVersionModel;

/// One row of the app picker: what it shows and the uuid that selecting it writes into a lesson's
/// content.
struct SelectableAppInfo {
  /// An app with volume-purchase licences.
  struct License {
    brenvoldkit::VppLicenseBaseInfo info;
  };
  struct WebClip {
    brenvoldkit::AppBaseInfo baseInfo;
  };
  struct NativeApp {
    brenvoldkit::AppBaseInfo baseInfo;
  };
  struct SystemApp {
    std::shared_ptr<brenvoldkit::IosSystemAppItem> item;
  };
  /// Any other kind of catalogue app (public, web app, unknown or no type).
  struct PublicApp {};
  using Content = std::variant<License, WebClip, NativeApp, SystemApp, PublicApp>;

  std::string name;
  /// Absolute; "" without icon.
  std::string iconUrl;
  /// "" when the server gave none.
  std::string appUuid;
  Content content = PublicApp{};

  /// The row of a base info: its name (else its default name, else ""), the icon at its server
  /// path, its uuid, and `license` when a licence is given, else the kind of its type. No row
  /// without base info.
  static std::optional<SelectableAppInfo> make(const std::optional<brenvoldkit::AppBaseInfo>& baseInfo,
                                               const std::optional<brenvoldkit::VppLicenseBaseInfo>& license);
  static SelectableAppInfo fromBaseInfo(const brenvoldkit::AppBaseInfo& baseInfo,
                                        const std::optional<brenvoldkit::VppLicenseBaseInfo>& license);
  /// The server URL followed directly by `path`, as an absolute URL text; "" without path or server
  /// URL, or when the text is no URL.
  static std::string iconUrlOfServerPath(const std::optional<std::string>& path);

  /// A catalogue version with this row's app uuid, icon and name, and for a web clip with a link
  /// its link.
  std::shared_ptr<AppVersionModel> makeAppVersionModel() const;
};

}  // namespace brenvold
