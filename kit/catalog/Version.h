// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/catalog/Boxed.h"
#include "kit/catalog/BrenvoldReleaseStatus.h"
#include "kit/catalog/BrenvoldResource.h"
#include "kit/catalog/LocalizedTexts.h"
#include "kit/devices/Platform.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

struct BrenvoldApp;

/// One version of a catalogue app. Every key is optional: an absent or null key leaves the field
/// without value, replacing the initial empty lists and dictionaries; a value of the wrong JSON
/// type fails the version (and the app that holds it).
///
/// `app` is the app embedded by the server. It is held by value: a version owns a copy, never the
/// app whose `versions` list holds the version, so app and versions always form a finite tree.
struct Version {
  using LocalizedTexts = brenvoldkit::LocalizedTexts;  ///< "de_DE" -> text

  std::optional<std::string> uuid;
  Boxed<BrenvoldApp> app;
  std::optional<BrenvoldReleaseStatus> releaseStatus;
  std::optional<std::string> versionName;
  std::optional<std::int64_t> versionCode;
  std::optional<std::string> link;
  std::optional<BrenvoldResource> icon;
  std::optional<std::vector<BrenvoldResource>> screenshots = std::vector<BrenvoldResource>{};
  std::optional<LocalizedTexts> descriptions = LocalizedTexts{};
  std::optional<LocalizedTexts> name = LocalizedTexts{};
  std::optional<std::vector<Platform>> platforms = std::vector<Platform>{};
  std::optional<LocalizedTexts> keywords = LocalizedTexts{};
  std::optional<LocalizedTexts> changelog = LocalizedTexts{};

  Version();
  Version(const Version&);
  Version(Version&&) noexcept;
  Version& operator=(const Version&);
  Version& operator=(Version&&) noexcept;
  ~Version();

  /// The one version of a new web link: the name for "de_DE" and "en_US", released as version 1
  /// ("1") for iOS and Android, with the URL as its link.
  static Version webLink(const std::string& displayName, const std::string& url);

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("app", r.app);
    f("releaseStatus", r.releaseStatus);
    f("versionName", r.versionName);
    f("versionCode", r.versionCode);
    f("link", r.link);
    f("icon", r.icon);
    f("screenshots", r.screenshots);
    f("descriptions", r.descriptions);
    f("name", r.name);
    f("platforms", r.platforms);
    f("keywords", r.keywords);
    f("changelog", r.changelog);
  }

  bool operator==(const Version&) const;
};

}  // namespace brenvoldkit

// Coding a version codes the app it may hold.
#include "kit/catalog/BrenvoldApp.h"  // IWYU pragma: keep
