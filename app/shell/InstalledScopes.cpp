// SPDX-License-Identifier: Apache-2.0
#include "app/shell/InstalledScopes.h"

#include "app/components/NotificationWindow.h"
#include "app/components/ShellConfiguration.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/AppSettings.h"
#include "app/support/CacheHandler.h"

namespace brenvold {

template <typename T>
using ScopeOf = typename Installed<T>::Scope;

// Ended in the reverse order: the coordinator and the managers before the ports they installed.
struct InstalledScopes::Scopes {
  ScopeOf<std::shared_ptr<CacheHandler>> cacheHandler{CacheHandler::slot()};
  ScopeOf<std::shared_ptr<ImageLoader>> imageLoader{ImageLoader::slot()};
  ScopeOf<std::shared_ptr<Configuration>> shellConfiguration{shellConfigurationSlot()};
  ScopeOf<std::shared_ptr<NotificationWindow>> notificationWindow{NotificationWindow::slot()};
  ScopeOf<std::shared_ptr<AppSettings>> appSettings{AppSettings::slot()};
};

InstalledScopes::InstalledScopes() : scopes_(std::make_unique<Scopes>()) {}

InstalledScopes::~InstalledScopes() = default;

}  // namespace brenvold
