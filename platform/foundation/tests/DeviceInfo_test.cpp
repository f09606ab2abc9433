// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/DeviceInfo.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Checks that the current device is a phone in portrait shape by default, and that an override
// replaces it until it is cleared.
TEST(DeviceInfo, DefaultsToAHeadlessPhoneAndCanBeReplaced) {
  const DeviceInfo device = DeviceInfo::current();
  EXPECT_EQ(device.userInterfaceIdiom, UserInterfaceIdiom::phone);
  EXPECT_LT(device.screenWidth, device.screenHeight);
  EXPECT_GT(device.screenScale, 0);
  EXPECT_FALSE(device.systemVersion.empty());

  DeviceInfo tablet = DeviceInfo::tablet();
  tablet.systemVersion = "12.4.1";
  // The setter returns the previous override, here none, so that a caller can put it back
  // afterwards.
  EXPECT_EQ(DeviceInfo::setCurrentForTesting(tablet), std::nullopt);
  EXPECT_EQ(DeviceInfo::current().userInterfaceIdiom, UserInterfaceIdiom::pad);
  EXPECT_EQ(DeviceInfo::current().systemVersion, "12.4.1");

  EXPECT_EQ(DeviceInfo::setCurrentForTesting(std::nullopt), tablet);
  EXPECT_EQ(DeviceInfo::current(), DeviceInfo::phone());
}

}  // namespace
}  // namespace platform
