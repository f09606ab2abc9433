// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

namespace brenvold {

class ServerSettingsModel;

/// Registers the side menu's information screens as the initial scenes of the storyboards
/// "Support", "Faq" and "Imprint" (each inside a navigation controller), and the imprint's segue to
/// the software licences. Each screen shows the server settings `settings` answers when it is made
/// (the signed-in user's).
void registerInformationScenes(const std::function<std::shared_ptr<const ServerSettingsModel>()>& settings);

}  // namespace brenvold
