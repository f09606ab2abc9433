// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include "app/support/Installed.h"

namespace brenvold {

class AppSettings;
class ApplicationActionHandler;
class DataManager;
class ModernDataManager;

/// Builds the process's coordinator with its parts over `settings` and the newer session `newer`
/// and installs it with its ports, unless one is installed already (a test's).
void startSession(std::shared_ptr<AppSettings> settings, std::shared_ptr<ModernDataManager> newer);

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
