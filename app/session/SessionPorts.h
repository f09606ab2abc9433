// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace brenvold {

class DataManager;

/// Hands the coordinator in as the session of the shell (`ShellSession`).
void installSessionPorts(const std::shared_ptr<DataManager>& coordinator);
/// Takes them back when they are `coordinator`'s.
void uninstallSessionPorts(const DataManager& coordinator);

}  // namespace brenvold
