// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "app/session/UserSessionPart.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"

namespace brenvold {

/// The driver commands that play the camera, which this machine does not have:
///
///   access camera|microphone grant|deny|restrict
///       the user's answer to the access prompt on show, else a change in the system settings
///   capture photo
///       the camera takes a photo (a picture made here) and shows its review: "tap Use" or "tap Retake"
///   capture video SECONDS [START END]
///       the camera records a video of SECONDS and shows its review; START and END (seconds) are the
///       stretch the user kept in the editor
///
/// `window` gives the program's key window (the camera's picker is presented on it).
void addCameraCommands(platform::ui::InputDriver& driver,
                       std::function<std::shared_ptr<platform::ui::Window>()> window);

/// A part of each user's session: when the user leaves, the access prompts on show go away
/// unanswered, so that the next user is asked anew and the login screen shows none.
std::shared_ptr<UserSessionPart> makeAccessPromptsPart();

}  // namespace brenvold
