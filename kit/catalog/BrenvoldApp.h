// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/catalog/AppType.h"
#include "kit/catalog/BrenvoldAppStoreOperation.h"
#include "kit/catalog/Version.h"
#include "kit/devices/Platform.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// One app of the organisation's catalogue. Every key is optional: an absent or null key leaves
/// the field without value, replacing the initial values (empty lists, `fullScreen` false); a
/// value of the wrong JSON type fails the app. Unknown enumeration texts never fail.
struct BrenvoldApp {
  std::optional<std::string> organizationUuid;
  std::optional<AppType> type;
  std::optional<std::string> defaultName;
  std::optional<std::string> internalName;
  std::optional<std::string> country;
  std::optional<std::vector<Platform>> platforms = std::vector<Platform>{};
  std::optional<std::vector<BrenvoldAppStoreOperation>> allowedAppOperations = std::vector<BrenvoldAppStoreOperation>{};
  std::optional<std::string> uuid;
  std::optional<std::string> modifiedBy;
  std::optional<std::string> createdBy;
  std::optional<std::int64_t> creationDate;
  std::optional<std::int64_t> modificationDate;
  std::optional<std::vector<Version>> versions = std::vector<Version>{};
  std::optional<bool> fullScreen = false;

  /// A new web link as the teacher's editor creates it: the typed name, type `webclip`, the
  /// full-screen switch and one version carrying the URL.
  static BrenvoldApp webLink(const std::string& displayName, const std::string& url, bool fullScreen);

  friend bool operator==(const BrenvoldApp&, const BrenvoldApp&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("organizationUuid", r.organizationUuid);
    f("type", r.type);
    f("defaultName", r.defaultName);
    f("internalName", r.internalName);
    f("country", r.country);
    f("platforms", r.platforms);
    f("allowedAppOperations", r.allowedAppOperations);
    f("uuid", r.uuid);
    f("modifiedBy", r.modifiedBy);
    f("createdBy", r.createdBy);
    f("creationDate", r.creationDate);
    f("modificationDate", r.modificationDate);
    f("versions", r.versions);
    f("fullScreen", r.fullScreen);
  }
};

}  // namespace brenvoldkit
