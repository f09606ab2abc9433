// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceInfo.h"

namespace platform::security {
class Keychain;
}

namespace platform::ui {
class ViewController;
}

namespace brenvold {

class AppSettings;
class ApplicationActionHandler;
class CacheHandler;
class CatalogSession;
class Configuration;
class DataManager;
class DataManagerProtocol;
class EducationSessionPort;
class FileShares;
class ImageLoader;
class LoginCoordinator;
class LoginSession;
class LoginSettings;
class ModernDataManager;
class NotificationWindow;
class OlderClientSession;
class ShellSession;
class ShortcutItemHelper;
class TeacherConsole;

/// A value read and replaced under a lock: the environment is read from any thread.
template <typename T>
class Guarded {
 public:
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  /// Stores `value`; answers the one it replaces.
  T exchange(T value) {
    std::lock_guard lock(mutex_);
    std::swap(value_, value);
    return value;
  }
  void set(T value) { exchange(std::move(value)); }
  /// The value; when it is empty, `make()`'s, stored first (`make` runs under the lock).
  template <typename Make>
  T getOrMake(Make make) {
    std::lock_guard lock(mutex_);
    if (!value_) value_ = make();
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

/// What the application runs on and reaches process-wide: built and owned by the program's main
/// (the program driver) or by a test. The facilities (clock, data home, device, keychain) go to the
/// platform when the environment is made current; the session's objects and ports are filled in by
/// whoever makes them and read through the singletons and accessors the application uses
/// (`DataManager::instance()`, `olderClientSession()`, `CatalogSession::instance()` ...). Until an
/// environment is made current, a default one answers: the platform as it is, no session.
class AppEnvironment {
 public:
  using MainScreenFactory =
      std::function<std::shared_ptr<platform::ui::ViewController>(std::shared_ptr<ShortcutItemHelper>)>;

  // --- Facilities (none: leave the platform's as they are) ---------------------------------------

  /// The main run loop's clock.
  std::shared_ptr<platform::Clock> clock;
  /// The folder of the application's files and defaults ("defaults" under it).
  std::optional<std::filesystem::path> dataHome;
  std::optional<platform::DeviceInfo> device;
  std::shared_ptr<platform::security::Keychain> keychain;

  // --- The singletons of the Parts (made on first use when empty) --------------------------------

  Guarded<std::shared_ptr<AppSettings>> appSettings;
  Guarded<std::shared_ptr<ModernDataManager>> modernDataManager;
  Guarded<std::shared_ptr<DataManager>> dataManager;
  Guarded<std::shared_ptr<ImageLoader>> imageLoader;
  Guarded<std::shared_ptr<CacheHandler>> cacheHandler;
  Guarded<std::shared_ptr<NotificationWindow>> notificationWindow;
  /// Made with `educationSession` on first use.
  Guarded<std::shared_ptr<TeacherConsole>> teacherConsole;

  // --- The session's ports (empty: no session) ---------------------------------------------------

  /// The coordinator as the newer session and the settings store see it.
  Guarded<std::function<std::shared_ptr<DataManagerProtocol>()>> coordinator;
  Guarded<std::shared_ptr<OlderClientSession>> olderClientSession;
  Guarded<std::shared_ptr<CatalogSession>> catalogSession;
  Guarded<std::shared_ptr<LoginSession>> loginSession;
  Guarded<std::shared_ptr<ShellSession>> shellSession;
  Guarded<std::shared_ptr<FileShares>> fileShares;
  /// The signed-in session as the teacher's screens see it.
  Guarded<std::shared_ptr<EducationSessionPort>> educationSession;
  /// The branding configuration the shared views read; a replacement set by a test wins.
  Guarded<std::function<std::shared_ptr<Configuration>()>> shellConfiguration;
  Guarded<std::optional<std::shared_ptr<Configuration>>> shellConfigurationReplacement;

  // --- What the program puts in for the layers above the session ---------------------------------

  /// Makes the handler through which screens act on app versions (the catalogue's).
  Guarded<std::function<std::shared_ptr<ApplicationActionHandler>()>> makeApplicationActionHandler;
  /// Makes the signed-in root screen the login screen pushes.
  Guarded<MainScreenFactory> mainScreenFactory;
  /// The login steps' session and settings store (empty: the ones over the process's session).
  Guarded<std::shared_ptr<LoginCoordinator>> loginCoordinator;
  Guarded<std::shared_ptr<LoginSettings>> loginSettings;

  /// The environment in use.
  static std::shared_ptr<AppEnvironment> current();

  /// Makes an environment current, its facilities going to the platform, until the scope ends; the
  /// one current before comes back then (the platform's facilities stay as they are).
  class Scope {
   public:
    explicit Scope(std::shared_ptr<AppEnvironment> environment);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<AppEnvironment> previous_;
  };
};

}  // namespace brenvold
