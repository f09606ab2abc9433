// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace brenvold {

class DataManager;
class ShellSession;

/// The coordinator as the application delegate, the main container, the side menu and the quick
/// actions ask it.
std::shared_ptr<ShellSession> makeShellSession(std::shared_ptr<DataManager> coordinator);

/// Hands the coordinator in as the session of the shell (`ShellSession`).
void installSessionPorts(const std::shared_ptr<DataManager>& coordinator);
/// Takes them back when they are `coordinator`'s.
void uninstallSessionPorts(const DataManager& coordinator);

}  // namespace brenvold
