// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// Registers the side menu's information screens as the initial scenes of the storyboards
/// "Support", "Faq" and "Imprint" (each inside a navigation controller), and the imprint's segue to the software
/// licences.
void registerInformationScenes();

}  // namespace brenvold
