// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kit/devices/AppVersionModelProtocol.h"
#include "kit/devices/ManagedAppStatus.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// One app in a device's inventory. Every field is optional; only `identifier` and `version`
/// mean something to the application, the rest is carried. Dates are the server's integers.
struct InstalledApp {
  /// Where the app came from; unrecognised values decode as `unknown`, the first case.
  enum class ApplicationSource {
    unknown,
    applicationSourceUnspecified,
    systemAppFactoryVersion,
    systemAppUpdatedVersion,
    installedAppFromPlayStore,
  };

  std::optional<bool> adHocCodeSigned;
  std::optional<bool> appStoreVendable;
  std::optional<ApplicationSource> applicationSource;
  std::optional<bool> betaApp;
  std::optional<std::int64_t> bundleSize;
  std::optional<bool> deviceBasedVpp;
  std::optional<std::string> deviceUuid;
  std::optional<std::int64_t> dynamicSize;
  std::optional<std::int64_t> firstInstalledDate;
  std::optional<std::int64_t> flags;
  std::optional<bool> hasUpdateAvailable;
  std::optional<std::string> identifier;  ///< bundle identifier
  std::optional<std::string> installerPackageName;
  std::optional<bool> installing;
  std::optional<bool> isValidated;
  std::optional<std::int64_t> lastUpdateDate;
  std::optional<bool> managed;
  std::optional<bool> managedAppHasConfiguration;
  std::optional<ManagedAppStatus> managedAppStatus;
  std::optional<std::string> name;
  std::optional<std::string> publisher;
  std::optional<std::string> shortVersion;
  std::optional<bool> validated;
  std::optional<std::string> version;  ///< the installed version, compared with catalogue versions
  std::optional<std::int64_t> versionCode;

  /// Whether this is the app of the catalogue version (by bundle identifier).
  bool isSameApp(const AppVersionModelProtocol& version) const;
  /// Whether this is the app of the catalogue version in that version (`version` only;
  /// `shortVersion` plays no part).
  bool isSameVersion(const AppVersionModelProtocol& version) const;

  friend bool operator==(const InstalledApp&, const InstalledApp&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("adHocCodeSigned", r.adHocCodeSigned);
    f("appStoreVendable", r.appStoreVendable);
    f("applicationSource", r.applicationSource);
    f("betaApp", r.betaApp);
    f("bundleSize", r.bundleSize);
    f("deviceBasedVpp", r.deviceBasedVpp);
    f("deviceUuid", r.deviceUuid);
    f("dynamicSize", r.dynamicSize);
    f("firstInstalledDate", r.firstInstalledDate);
    f("flags", r.flags);
    f("hasUpdateAvailable", r.hasUpdateAvailable);
    f("identifier", r.identifier);
    f("installerPackageName", r.installerPackageName);
    f("installing", r.installing);
    f("isValidated", r.isValidated);
    f("lastUpdateDate", r.lastUpdateDate);
    f("managed", r.managed);
    f("managedAppHasConfiguration", r.managedAppHasConfiguration);
    f("managedAppStatus", r.managedAppStatus);
    f("name", r.name);
    f("publisher", r.publisher);
    f("shortVersion", r.shortVersion);
    f("validated", r.validated);
    f("version", r.version);
    f("versionCode", r.versionCode);
  }
};

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::InstalledApp::ApplicationSource> {
  using E = brenvoldkit::InstalledApp::ApplicationSource;
  static constexpr std::array cases{
      std::pair{E::unknown, std::string_view{"UNKNOWN"}},
      std::pair{E::applicationSourceUnspecified, std::string_view{"APPLICATION_SOURCE_UNSPECIFIED"}},
      std::pair{E::systemAppFactoryVersion, std::string_view{"SYSTEM_APP_FACTORY_VERSION"}},
      std::pair{E::systemAppUpdatedVersion, std::string_view{"SYSTEM_APP_UPDATED_VERSION"}},
      std::pair{E::installedAppFromPlayStore, std::string_view{"INSTALLED_FROM_PLAY_STORE"}},
  };
  static constexpr E fallback = E::unknown;
};
