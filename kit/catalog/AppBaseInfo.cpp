// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/AppBaseInfo.h"

#include "kit/catalog/BrenvoldApp.h"

namespace brenvoldkit {

// Builds the short form of a web link locally from the full app record, filling both name fields
// from `defaultName`.
std::optional<AppBaseInfo> AppBaseInfo::from(const BrenvoldApp& weblinkApp) {
  if (weblinkApp.type != AppType::webclip) return std::nullopt;
  // Null for absent or empty versions, which leaves link and icon without value but still returns
  // the info.
  const Version* first = weblinkApp.versions && !weblinkApp.versions->empty() ? &weblinkApp.versions->front() : nullptr;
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

}  // namespace brenvoldkit
