// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// Registers the scenes of the web logins ("OpenIDConnect" / "OpenIDConnectViewController",
/// "WebEAM" / "WebEAMViewController") and the invitation screen (initial scene of "Invitation").
void registerWebLoginScenes();

}  // namespace brenvold
