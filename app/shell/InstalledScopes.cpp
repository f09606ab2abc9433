// SPDX-License-Identifier: Apache-2.0
#include "app/shell/InstalledScopes.h"

#include "app/components/NotificationWindow.h"
#include "app/components/ShellConfiguration.h"
#include "app/education/TeacherConsole.h"
#include "app/login/LoginCoordinator.h"
#include "app/login/LoginViewModel.h"
#include "app/olderclient/ImageLoader.h"
#include "app/olderclient/OlderClientSession.h"
#include "app/session/AppSettings.h"
#include "app/session/CatalogSession.h"
#include "app/session/DataManagerProtocol.h"
#include "app/session/FileShares.h"
#include "app/session/LoginSession.h"
#include "app/session/ModernDataManager.h"
#include "app/session/SessionPorts.h"
#include "app/session/ShellSession.h"
#include "app/support/CacheHandler.h"

namespace brenvold {

template <typename T>
using ScopeOf = typename Installed<T>::Scope;

// Ended in the reverse order: the coordinator and the managers before the ports they installed.
struct InstalledScopes::Scopes {
  ScopeOf<std::shared_ptr<CacheHandler>> cacheHandler{CacheHandler::slot()};
  ScopeOf<std::shared_ptr<ImageLoader>> imageLoader{ImageLoader::slot()};
  ScopeOf<ShellConfigurationSupplier> shellConfiguration{shellConfigurationSlot()};
  ScopeOf<std::optional<std::shared_ptr<Configuration>>> shellConfigurationReplacement{
      shellConfigurationReplacementSlot()};
  ScopeOf<std::shared_ptr<NotificationWindow>> notificationWindow{NotificationWindow::slot()};
  ScopeOf<std::shared_ptr<OlderClientSession>> olderClientSession{olderClientSessionSlot()};
  ScopeOf<DataManagerSupplier> coordinator{sharedDataManagerSlot()};
  ScopeOf<std::shared_ptr<CatalogSession>> catalogSession{CatalogSession::slot()};
  ScopeOf<std::shared_ptr<LoginSession>> loginSession{LoginSession::slot()};
  ScopeOf<std::shared_ptr<ShellSession>> shellSession{ShellSession::slot()};
  ScopeOf<std::shared_ptr<FileShares>> fileShares{FileShares::slot()};
  ScopeOf<std::function<std::shared_ptr<ApplicationActionHandler>()>> makeApplicationActionHandler{
      applicationActionHandlerMakerSlot()};
  ScopeOf<LoginViewModel::MainScreenFactory> mainScreenFactory{LoginViewModel::mainScreenFactorySlot()};
  ScopeOf<std::shared_ptr<LoginCoordinator>> loginCoordinator{loginCoordinatorSlot()};
  ScopeOf<std::shared_ptr<LoginSettings>> loginSettings{loginSettingsSlot()};
  ScopeOf<std::shared_ptr<EducationSessionPort>> educationSession{TeacherConsole::sessionPortSlot()};
  ScopeOf<std::shared_ptr<TeacherConsole>> teacherConsole{TeacherConsole::slot()};
  ScopeOf<std::shared_ptr<AppSettings>> appSettings{AppSettings::slot()};
  ScopeOf<std::shared_ptr<ModernDataManager>> modernDataManager{ModernDataManager::slot()};
  ScopeOf<std::shared_ptr<DataManager>> dataManager{dataManagerSlot()};
};

InstalledScopes::InstalledScopes() : scopes_(std::make_unique<Scopes>()) {}

InstalledScopes::~InstalledScopes() = default;

}  // namespace brenvold
