// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace brenvold {

class DataManager;
class ShellSession;

/// The coordinator as the application delegate, the main container, the side menu and the quick
/// actions ask it.
std::shared_ptr<ShellSession> makeShellSession(std::shared_ptr<DataManager> coordinator);

}  // namespace brenvold
