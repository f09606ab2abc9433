// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brenvold {

/// What layout and request code ask about the device: idiom, screen class by the
/// orientation-independent screen height, orientation, scale, major system version and the
/// application's language code. Reads `platform::DeviceInfo::current()` on every call; the system
/// version and the language are found once per process.
class DeviceUtility {
 public:
  DeviceUtility() = delete;

  static bool runOnIPad();
  static bool runOnIPhone();
  /// The larger of the main screen's width and height, in points.
  static double screenHeightOrientationIndependent();

  static bool runOnIPhone4();  ///< phone, height at most 480
  static bool runsOnIPhone5Resolution();
  static bool runOnIPhone5() { return runsOnIPhone5Resolution(); }
  static bool runsOnIPhoneSEResolution();
  static bool runsOnIPhonePlusResolution();
  static bool runsOnIPhoneProResolution();
  static bool runsOnIPhoneMaxResolution();
  static bool runsOnIPadNormalResolution();
  static bool runsOnIPadProResolution();
  static bool runsOnIPadProLargeResolution();
  static bool runsOnAnyIphoneXModel() { return runsOnIPhoneProResolution() || runsOnIPhoneMaxResolution(); }

  /// A phone of the 736 class held in landscape.
  static bool currentScreenSizeIsIPhonePlusWide();
  /// A square screen counts as portrait.
  static bool currentlyPortrait();
  static bool currentlyLandscape() { return !currentlyPortrait(); }
  static float mainScreenScale();

  /// The leading integer of the system version ("12.4.1" gives 12); kept once it is not zero.
  static std::int32_t mainSystemVersion();
  /// The main bundle's text for "Localization", else its development region; kept once found.
  static std::optional<std::string> currentLocale();

  /// Forgets the kept system version and language.
  static void resetCachesForTesting();
};

}  // namespace brenvold
