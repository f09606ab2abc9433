// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include "app/support/Installed.h"

namespace brenvold {

class ApplicationActionHandler;
class DataManager;

/// Makes the process's coordinator (`DataManager::instance()`), which hands its ports in.
void startSession();
/// Hands the coordinator's answers in as the sessions of the catalogue and the store
/// (`CatalogSession`), the login screens (`LoginSession`) and the shell (`ShellSession`).
void installSessionPorts(const std::shared_ptr<DataManager>& coordinator);
/// Takes them back when they are `coordinator`'s.
void uninstallSessionPorts(const DataManager& coordinator);
/// Where `DataManager::instance()` finds the process's coordinator (see `Installed`).
Installed<std::shared_ptr<DataManager>>& dataManagerSlot();
/// Makes the handler through which screens act on app versions (the catalogue's; the program
/// installs it).
Installed<std::function<std::shared_ptr<ApplicationActionHandler>()>>& applicationActionHandlerMakerSlot();

}  // namespace brenvold
