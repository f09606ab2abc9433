// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// Registers the storyboard "Compliance": its initial scene is a navigation controller around a
/// `ComplianceContainerViewController` (the side menu's entry); the scenes
/// "ComplianceContainerViewController" and "ComplianceViewController" are the screens alone.
void registerComplianceScenes();

}  // namespace brenvold
