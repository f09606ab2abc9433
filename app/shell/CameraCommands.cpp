// SPDX-License-Identifier: Apache-2.0
#include "app/shell/CameraCommands.h"

#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/media/CaptureAuthorization.h"
#include "platform/media/ImagePickerController.h"
#include "platform/media/MovieFile.h"
#include "platform/ui/ViewController.h"

namespace brenvold {
namespace {

using platform::media::AuthorizationStatus;
using platform::media::CaptureAuthorization;
using platform::media::CaptureMediaType;
using platform::media::ImagePickerController;

/// The picker on top of the window's presentations, if the camera shows.
std::shared_ptr<ImagePickerController> cameraOnScreen(const std::shared_ptr<platform::ui::Window>& window) {
  // A missing window ends as nullptr. So does a picker with another screen presented over it,
  // because only the topmost controller is tested.
  auto top = window ? window->rootViewController() : nullptr;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return std::dynamic_pointer_cast<ImagePickerController>(top);
}

/// A small picture with a colour gradient, as a camera would take one.
platform::ui::ImagePtr takenPhoto() {
  constexpr int width = 64, height = 48;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(width * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Both products fit a byte: 63 * 4 = 252 and 47 * 5 = 235. A width above 64 or a height
      // above 52 would wrap and break the gradient.
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5), 160, 255});
    }
  }
  return platform::ui::Image::fromPixels(width, height, std::move(rgba));
}

// Returns an empty string on success and the message for the user otherwise, as capture does too.
std::string access(const std::string& argument) {
  std::istringstream words(argument);
  std::string device, answer, rest;
  words >> device >> answer;
  // A third word is refused, as in "camera grant now". Missing words stay empty and match none of
  // the choices.
  if (words >> rest || (device != "camera" && device != "microphone") ||
      (answer != "grant" && answer != "deny" && answer != "restrict")) {
    return "access needs camera or microphone, then grant, deny or restrict";
  }
  auto& authorization = CaptureAuthorization::shared();
  const auto type = device == "camera" ? CaptureMediaType::video : CaptureMediaType::audio;
  // answer() takes only a yes or a no, so a restriction is set directly as the status.
  if (answer == "restrict") {
    authorization.setAuthorizationStatus(type, AuthorizationStatus::restricted);
  } else if (!authorization.answer(type, answer == "grant")) {
    // No prompt on show: the user changes the access in the settings.
    authorization.setAuthorizationStatus(
        type, answer == "grant" ? AuthorizationStatus::authorized : AuthorizationStatus::denied);
  }
  return {};
}

// Each error returns before the picker is given anything, so a refused command takes no picture.
// "video 10 2 5" stands for a ten-second movie with the edited range from 2 to 5.
std::string capture(const std::string& argument, const std::shared_ptr<platform::ui::Window>& window) {
  auto picker = cameraOnScreen(window);
  if (!picker) return "the camera is not on screen";
  std::istringstream words(argument);
  std::string kind;
  words >> kind;
  platform::media::ImagePickerInfo info;
  if (kind == "photo") {
    info.mediaType = platform::media::UniformType::image;
    info.originalImage = takenPhoto();
  } else if (kind == "video") {
    double seconds = 0;
    if (!(words >> seconds) || seconds <= 0) return "capture video needs its length in seconds";
    double start = 0, end = 0;
    // The range is optional: after "video 10" both editing fields stay unset. START may equal END
    // but not exceed it.
    if (words >> start) {
      if (!(words >> end) || start < 0 || end < start) return "capture video takes START and END together";
      info.videoEditingStart = start;
      info.videoEditingEnd = end;
    }
    // Keeps counting between calls, so recordings of one run do not overwrite each other; the
    // first is recording-1.mov.
    static int recordings = 0;
    const auto& files = platform::FileManager::defaultManager();
    const auto folder = files.temporaryDirectory() / "brenvold-recordings";
    if (auto error = files.createDirectory(folder)) return error->message;
    const auto path = folder / ("recording-" + std::to_string(++recordings) + ".mov");
    // Time is counted in 600ths of a second, so 2.5 seconds become 1500 units.
    if (auto error = platform::media::MovieFile::write(path, platform::media::MediaTime::fromSeconds(seconds, 600))) {
      return error->message;
    }
    info.mediaType = platform::media::UniformType::movie;
    info.mediaURL = platform::URL::fileURLWithPath(path.string());
  } else {
    return "capture needs photo or video";
  }
  // A picker set up for photos only refuses a video, and the other way round.
  const auto& types = picker->mediaTypes();
  if (std::find(types.begin(), types.end(),
                kind == "photo" ? platform::media::UniformType::image : platform::media::UniformType::movie) ==
      types.end()) {
    return "the camera does not take a " + kind + " now";
  }
  // Has to precede capture(), which takes no argument and so cannot be told what was taken.
  ImagePickerController::setCameraCapture(info);
  picker->capture();
  return {};
}

// Ties open access prompts to the user's session: when the user leaves they are withdrawn, so the
// next user does not face a question raised for somebody else.
class AccessPromptsPart : public UserSessionPart {
 public:
  void userLeft() override { CaptureAuthorization::shared().withdrawPrompts(); }
};

}  // namespace

std::shared_ptr<UserSessionPart> makeAccessPromptsPart() { return std::make_shared<AccessPromptsPart>(); }

void addCameraCommands(platform::ui::InputDriver& driver,
                       std::function<std::shared_ptr<platform::ui::Window>()> window) {
  driver.addCommand("access", access);
  // The window is fetched anew for each capture, so one that is set or replaced after registration
  // is still found.
  driver.addCommand("capture",
                    [window = std::move(window)](const std::string& argument) { return capture(argument, window()); });
}

}  // namespace brenvold
