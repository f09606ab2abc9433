// SPDX-License-Identifier: Apache-2.0
#include "app/support/DeviceUtility.h"

#include <algorithm>
#include <mutex>

#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"

namespace brenvold {
namespace {

using platform::DeviceInfo;
using platform::UserInterfaceIdiom;

// Answers questions about the device from the current device information, read afresh for idiom,
// size, orientation and scale. The screen class checks share one helper that compares the longer
// side, so rotation does not change their answer, while the orientation checks use width and
// height as they stand. The major system version and the language are instead kept in this one
// shared record; its mutex guards both fields, and zero and an empty optional mean not found yet.
struct Caches {
  std::mutex mutex;
  std::int32_t systemVersion = 0;
  std::optional<std::string> locale;
};

Caches& caches() {
  static Caches c;
  return c;
}

// The match is exact: 320 by 568 and 568 by 320 both belong to class 568, but a longer side of 569
// belongs to none.
bool screenClass(UserInterfaceIdiom idiom, double height) {
  auto device = DeviceInfo::current();
  return device.userInterfaceIdiom == idiom && std::max(device.screenWidth, device.screenHeight) == height;
}

}  // namespace

bool DeviceUtility::runOnIPad() { return DeviceInfo::current().userInterfaceIdiom == UserInterfaceIdiom::pad; }
bool DeviceUtility::runOnIPhone() { return DeviceInfo::current().userInterfaceIdiom == UserInterfaceIdiom::phone; }

double DeviceUtility::screenHeightOrientationIndependent() {
  auto device = DeviceInfo::current();
  return std::max(device.screenWidth, device.screenHeight);
}

bool DeviceUtility::runOnIPhone4() { return runOnIPhone() && screenHeightOrientationIndependent() <= 480; }
bool DeviceUtility::runsOnIPhone5Resolution() { return screenClass(UserInterfaceIdiom::phone, 568); }
bool DeviceUtility::runsOnIPhoneSEResolution() { return screenClass(UserInterfaceIdiom::phone, 667); }
bool DeviceUtility::runsOnIPhonePlusResolution() { return screenClass(UserInterfaceIdiom::phone, 736); }
bool DeviceUtility::runsOnIPhoneProResolution() { return screenClass(UserInterfaceIdiom::phone, 812); }
bool DeviceUtility::runsOnIPhoneMaxResolution() { return screenClass(UserInterfaceIdiom::phone, 896); }
bool DeviceUtility::runsOnIPadNormalResolution() { return screenClass(UserInterfaceIdiom::pad, 1024); }
bool DeviceUtility::runsOnIPadProResolution() { return screenClass(UserInterfaceIdiom::pad, 1112); }
bool DeviceUtility::runsOnIPadProLargeResolution() { return screenClass(UserInterfaceIdiom::pad, 1366); }

bool DeviceUtility::currentScreenSizeIsIPhonePlusWide() {
  auto device = DeviceInfo::current();
  // Only the width is compared, so a phone of 414 by 736 gives false upright and true when turned
  // to 736 by 414.
  return device.userInterfaceIdiom == UserInterfaceIdiom::phone && device.screenWidth == 736;
}

bool DeviceUtility::currentlyPortrait() {
  auto device = DeviceInfo::current();
  return device.screenWidth <= device.screenHeight;
}

float DeviceUtility::mainScreenScale() { return static_cast<float>(DeviceInfo::current().screenScale); }

std::int32_t DeviceUtility::mainSystemVersion() {
  auto& c = caches();
  std::lock_guard lock(c.mutex);
  if (c.systemVersion == 0) {
    auto version = DeviceInfo::current().systemVersion;
    // For "12.4.1" the dot is at 2, so "12" is parsed; without a dot, find gives npos and substr
    // takes the whole text.
    c.systemVersion = leadingInt32(version.substr(0, version.find('.')));
  }
  return c.systemVersion;
}

std::optional<std::string> DeviceUtility::currentLocale() {
  auto& c = caches();
  std::lock_guard lock(c.mutex);
  if (!c.locale) {
    // The lookup runs with the mutex held, and std::mutex is not recursive, so nothing called here
    // may come back to this class's cached getters.
    auto text = localizedStringForKey("Localization");
    // Getting the key itself back counts as having no translation. If the bundle has no region
    // string either, the field stays empty and the next call looks again.
    if (text == "Localization") {
      const auto& info = platform::Bundle::main().infoDictionary();
      auto region = info.find("CFBundleDevelopmentRegion");
      if (region != info.end() && region->is_string()) c.locale = region->get<std::string>();
    } else {
      c.locale = text;
    }
  }
  return c.locale;
}

// Needed after a test changes the device or the bundle texts, since values already kept are not
// compared with the current ones.
void DeviceUtility::resetCachesForTesting() {
  auto& c = caches();
  std::lock_guard lock(c.mutex);
  c.systemVersion = 0;
  c.locale.reset();
}

}  // namespace brenvold
