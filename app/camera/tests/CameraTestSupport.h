// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/camera/CameraFileManager.h"
#include "app/camera/CameraScenes.h"
#include "app/camera/CameraViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TimeZone.h"
#include "platform/media/Asset.h"
#include "platform/media/CaptureAuthorization.h"
#include "platform/media/ImagePickerController.h"
#include "platform/testing/ScratchPath.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold::testing {

// Gives the camera tests a controlled setting: a session whose user name a test can change, a
// small photo, and a fixture with its own data folder, fixed clock, time zone and kept log. The
// fixture changes process-wide state in its constructor and puts it back in its destructor, so two
// such tests must not run at once in one process. The file manager under test is built on the fake
// session, which is how a test steers the names it produces.
class FakeCameraSession final : public CameraSession {
 public:
  std::optional<std::string> signedInUserName() const override { return userName; }
  UserLifetime::Token sessionToken() const override { return lifetime->token(); }
  std::optional<std::string> userName = "Ann Lee";
  std::shared_ptr<UserLifetime> lifetime = UserLifetime::make();
};

/// A photo with pixels, as the camera would hand it over.
inline platform::ui::ImagePtr testPhoto() {
  // Four by three pixels at four bytes each make 48 bytes. Multiplying by 17 modulo 256 gives each
  // of them a different value (byte 15 becomes 255, byte 16 wraps to 16), so swapped or shifted
  // pixels show up in a comparison.
  std::vector<std::uint8_t> rgba(4 * 3 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 17);
  return platform::ui::Image::fromPixels(4, 3, std::move(rgba));
}

/// The capture files in a scratch data folder, the clock at 3 March 2024 14:05:09 in Berlin
/// (13:05:09 UTC), and a kept log.
class CameraTest : public platform::ui::testing::UiTest {
 protected:
  CameraTest() {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    platform::FileManager::setDefaultRootForTesting(root);
    platform::TimeZone::setCurrentForTesting(platform::TimeZone::named("Europe/Berlin"));
    clock->setWallTime(platform::Clock::Wall{std::chrono::seconds{1709471109}});
    platform::media::CaptureAuthorization::shared().resetForTesting();
    platform::media::ImagePickerController::resetForTesting();
    // The sink captures this, so the destructor must put the previous one back before the members
    // are gone. The lock lets lines arrive from other threads while a test searches them.
    previousSink = platform::Log::setSink([this](const platform::LogRecord& record) {
      std::lock_guard lock(logMutex);
      logLines.push_back(record.message);
    });
  }

  ~CameraTest() override {
    // Work still queued on the main loop runs first, while the log sink and the data folder are in
    // place.
    platform::RunLoop::main().runUntilIdle();
    platform::Log::setSink(previousSink);
    platform::media::Asset::resetForTesting();
    platform::media::CaptureAuthorization::shared().resetForTesting();
    platform::media::ImagePickerController::resetForTesting();
    platform::TimeZone::setCurrentForTesting(std::nullopt);
    platform::FileManager::setDefaultRootForTesting(std::nullopt);
    std::filesystem::remove_all(root);
  }

  bool logged(const std::string& text) {
    std::lock_guard lock(logMutex);
    for (const auto& line : logLines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::filesystem::path root = platform::testing::scratchPath("camera-test");
  std::shared_ptr<FakeCameraSession> session = std::make_shared<FakeCameraSession>();
  // Built from session, so it must stay declared below it: members are initialised in declaration
  // order.
  CameraFileManager files{session};
  platform::Log::Sink previousSink;
  std::mutex logMutex;
  std::vector<std::string> logLines;
};

}  // namespace brenvold::testing
