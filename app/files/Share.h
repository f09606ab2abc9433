// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/files/CredentialsAccessor.h"
#include "app/files/ShareConnectionError.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "kit/devices/BrenvoldShare.h"
#include "kit/devices/ShareProtocol.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"

namespace brenvold {

/// The application group of the file shares: the suite of the defaults that hold the share list
/// and the keychain access group of every share credential.
inline constexpr std::string_view filesAccessGroup = "group.com.kolvexa.enterprise.tarnwick.brenvold.files";
/// The keychain service of share passwords and single-sign-on credentials.
inline constexpr std::string_view kFilesKeychainService = BrenvoldKeychainManager::kFilesService;
/// Stands for the share's user name in its path.
inline constexpr std::string_view kUserNamePlaceholder = "`brenvoldFilesUserName`";

/// One network file share (WebDAV or SMB) offered to the platform's file-provider extension. The
/// manager's list, the screens and the checks hold the same instances. Changed on the main thread
/// only; a check reads a copy.
class Share {
 public:
  using ShareProtocol = brenvoldkit::ShareProtocol;
  using Dictionary = platform::PropertyList::Dictionary;

  /// A user's share: no password yet, every flag false.
  Share(ShareProtocol shareProtocol, std::string path, std::optional<std::string> username);

  /// A share the server assigns; nullptr without path or protocol. User information in the address
  /// ("smb://user:password@host/share") is taken out of it: the user name and password there stand
  /// in for those the server did not send (the password is kept as a managed one, in the keychain).
  /// The share takes the texts of `share`.
  static std::shared_ptr<Share> fromBrenvoldShare(brenvoldkit::BrenvoldShare share);
  /// A share as the stored list holds it, its texts lent by the list.
  struct StoredForm {
    ShareProtocol shareProtocol{};
    std::string_view path;
    std::optional<std::string_view> username;
    std::optional<std::string_view> passwordId;
    bool useSingleSignOn = false;
    bool shareManaged = false;
    bool userManaged = false;
    bool passwordManaged = false;
    bool reachable = false;
  };
  /// A stored share read where the store keeps it; none when it is no dictionary, or without a text
  /// "path" or a "shareProtocol" text naming a protocol (in any case). Keys of the wrong type count as
  /// absent.
  static std::optional<StoredForm> readStored(const platform::UserDefaults::PackedValue& stored);
  static std::shared_ptr<Share> fromStored(const StoredForm& stored);
  /// `readStored` made a share; nullptr where it reads none.
  static std::shared_ptr<Share> fromStored(const platform::UserDefaults::PackedValue& stored);
  /// The stored form: strings and Booleans only; absent optionals are missing keys; the new
  /// password and the check result are never stored.
  Dictionary dictionaryRepresentation() const;
  /// The same, written where the store keeps it.
  void writeStored(platform::UserDefaults::PackedDictionary& stored) const;

  /// The path with the protocol's prefix added when it has none and, with a user name, every
  /// placeholder replaced by the user name percent-encoded for the part of the URL it sits in.
  std::string connectionUrlString() const;
  /// The same of a share of `shareProtocol` at `path` with `username`.
  static std::string connectionUrlString(ShareProtocol shareProtocol, std::string_view path,
                                         const std::optional<std::string_view>& username);
  /// `connectionUrlString()` parsed; no URL when it does not parse or when its host is not the one
  /// the text names around the inserted user name.
  std::optional<platform::URL> connectionUrl() const;
  /// The new password, else the stored one named by `passwordId`, else none.
  std::optional<std::string> currentPassword(const CredentialsAccessor& credentials) const;

  /// The credential step of applying edits; true when it changed the share. Both texts empty
  /// (absent or ""): the user name goes (unless managed) and the password is cleared as
  /// `updatePassword` does; both given: the user name (unless managed) and the password are set;
  /// one of them empty: nothing.
  bool updateCredentials(const std::optional<std::string>& username, const std::optional<std::string>& password,
                         const CredentialsAccessor& credentials);
  /// Sets the new password unless the password is managed or equal to the current one; true when
  /// it did. Clearing leaves a stored keychain item in place.
  bool updatePassword(const std::optional<std::string>& password, const CredentialsAccessor& credentials);

  ShareProtocol shareProtocol() const { return shareProtocol_; }
  void setShareProtocol(ShareProtocol value) { shareProtocol_ = value; }
  const std::string& path() const { return path_; }
  void setPath(std::string value) { path_ = std::move(value); }
  const std::optional<std::string>& username() const { return username_; }
  void setUsername(std::optional<std::string> value) { username_ = std::move(value); }
  /// The keychain account of the share's password.
  const std::optional<std::string>& passwordId() const { return passwordId_; }
  void setPasswordId(std::optional<std::string> value) { passwordId_ = std::move(value); }
  /// A password not yet in the keychain; it lives in memory until the next save.
  std::optional<std::string> newPassword() const;
  void setNewPassword(std::optional<std::string> value);
  bool shareManaged() const { return shareManaged_; }
  void setShareManaged(bool value) { shareManaged_ = value; }
  bool userManaged() const { return userManaged_; }
  void setUserManaged(bool value) { userManaged_ = value; }
  bool passwordManaged() const { return passwordManaged_; }
  void setPasswordManaged(bool value) { passwordManaged_ = value; }
  bool reachable() const { return reachable_; }
  void setReachable(bool value) { reachable_ = value; }
  /// The last check of this process; absent until checked. One check's result is shared by the
  /// shares it was recorded for.
  const std::shared_ptr<const ShareCheckResult>& connectionCheckResult() const { return connectionCheckResult_; }
  void setConnectionCheckResult(std::shared_ptr<const ShareCheckResult> value) {
    connectionCheckResult_ = std::move(value);
  }
  bool useSingleSignOn() const { return useSingleSignOn_; }
  void setUseSingleSignOn(bool value) { useSingleSignOn_ = value; }
  /// Neither the share, its user nor its password is managed: the user's own share.
  bool isUserShare() const { return !shareManaged_ && !userManaged_ && !passwordManaged_; }

 private:
  /// Hands `put(key, value)` each member of the stored form, in the keys' order: a text as a
  /// string_view, a flag as a bool.
  template <class Put>
  void forEachStoredMember(const Put& put) const;

  // A long list holds many shares: the flags sit together, and what few shares hold or what one
  // check found for many is held out of line.
  ShareProtocol shareProtocol_;
  bool shareManaged_ = false;
  bool userManaged_ = false;
  bool passwordManaged_ = false;
  bool reachable_ = false;
  bool useSingleSignOn_ = false;
  std::string path_;
  std::optional<std::string> username_;
  std::optional<std::string> passwordId_;
  /// Never changed in place: a copy of the share may hold the same text.
  std::shared_ptr<const std::string> newPassword_;
  std::shared_ptr<const ShareCheckResult> connectionCheckResult_;
};

}  // namespace brenvold
