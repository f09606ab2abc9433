// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/AppBaseInfo.h"

#include "kit/catalog/BrenvoldApp.h"

namespace brenvoldkit {

std::optional<AppBaseInfo> AppBaseInfo::from(const BrenvoldApp& weblinkApp) {
  if (weblinkApp.type != AppType::webclip) return std::nullopt;
  const Version* first =
      weblinkApp.versions && !weblinkApp.versions->empty() ? &weblinkApp.versions->front() : nullptr;
  AppBaseInfo info;
  info.uuid = weblinkApp.uuid;
  info.type = weblinkApp.type;
  if (first) {
    info.webClipUrl = first->link;
    if (first->icon) info.icon = first->icon->link;
  }
  info.name = weblinkApp.defaultName;
  info.defaultName = weblinkApp.defaultName;
  return info;
}

platform::DecodeResult<AppBaseInfo> AppBaseInfo::fromJson(const platform::Json& json, const std::string& path) {
  AppBaseInfo b;
  platform::JsonObjectReader in(json, path);
  in.optional("uuid", b.uuid)
      .optional("type", b.type)
      .optional("webClipUrl", b.webClipUrl)
      .optional("icon", b.icon)
      .optional("name", b.name)
      .optional("defaultName", b.defaultName);
  return in.finish(std::move(b));
}

platform::Json AppBaseInfo::toJson() const {
  platform::JsonObjectWriter out;
  out.set("uuid", uuid)
      .set("type", type)
      .set("webClipUrl", webClipUrl)
      .set("icon", icon)
      .set("name", name)
      .set("defaultName", defaultName);
  return out.take();
}

}  // namespace brenvoldkit
