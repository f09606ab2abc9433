// SPDX-License-Identifier: Apache-2.0
#include "app/education/SelectableAppInfo.h"

#include "app/session/AppVersionModel.h"
#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/URLComponents.h"

namespace brenvold {

// Turns catalogue base infos into picker rows and rows into catalogue version models. The icon
// path is made absolute while the row is built, so the model later takes the finished URL
// unchanged.
std::optional<SelectableAppInfo> SelectableAppInfo::make(
    const std::optional<brenvoldkit::AppBaseInfo>& baseInfo,
    const std::optional<brenvoldkit::VppLicenseBaseInfo>& license) {
  if (!baseInfo) return std::nullopt;
  return fromBaseInfo(*baseInfo, license);
}

SelectableAppInfo SelectableAppInfo::fromBaseInfo(const brenvoldkit::AppBaseInfo& baseInfo,
                                                  const std::optional<brenvoldkit::VppLicenseBaseInfo>& license) {
  SelectableAppInfo row;
  // Only an absent name falls back; a name that is present but empty stays empty.
  row.name = baseInfo.name.value_or(baseInfo.defaultName.value_or(""));
  row.iconUrl = iconUrlOfServerPath(baseInfo.icon);
  row.appUuid = baseInfo.uuid.value_or("");
  // A licence wins over the type, so a licensed web clip becomes a License row and
  // makeAppVersionModel sets no link for it.
  if (license) {
    row.content = License{*license};
  } else if (baseInfo.type == brenvoldkit::AppType::webclip) {
    row.content = WebClip{baseInfo};
  } else if (baseInfo.type == brenvoldkit::AppType::native) {
    row.content = NativeApp{baseInfo};
  } else {
    row.content = PublicApp{};
  }
  return row;
}

std::string SelectableAppInfo::iconUrlOfServerPath(const std::optional<std::string>& path) {
  const auto server = brenvoldkit::BrenvoldApi::serverUrl();
  if (!path || !server) return "";
  // The two texts are joined as they are, so the slash between them must come from one of them.
  const auto components = platform::URLComponents::fromString(*server + *path);
  const auto url = components ? components->url() : std::nullopt;
  return url ? url->absoluteString() : "";
}

std::shared_ptr<AppVersionModel> SelectableAppInfo::makeAppVersionModel() const {
  auto model = std::make_shared<AppVersionModel>();
  model->setAppUuid(appUuid);
  model->setIconUrl(iconUrl);
  model->setName(name);
  // Only the WebClip content carries a link to copy.
  if (const auto* webClip = std::get_if<WebClip>(&content); webClip && webClip->baseInfo.webClipUrl) {
    model->setLinkUrl(webClip->baseInfo.webClipUrl);
  }
  return model;
}

}  // namespace brenvold
