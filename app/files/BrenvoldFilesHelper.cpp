// SPDX-License-Identifier: Apache-2.0
#include "app/files/BrenvoldFilesHelper.h"

#include <string_view>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

BrenvoldFilesHelper::BrenvoldFilesHelper(std::shared_ptr<ShareManager> shareManager,
                                         platform::HTTPCookieStorage& cookies)
    : shareManager_(std::move(shareManager)), cookies_(cookies) {}

void BrenvoldFilesHelper::reloadShares() { shareManager_->reloadShares(); }

void BrenvoldFilesHelper::saveSingleSignOnCredentials() {
  platform::RunLoop::assertMainThread();
  FilesSession& session = shareManager_->session();
  const auto name = session.signedInUserName();
  const auto serverUrl = session.serverUrl();
  const auto password = name && serverUrl ? session.savedLoginPassword(*name, *serverUrl) : std::nullopt;
  // The line says what was set or why not, never whose credential it is.
  const auto tell = [](std::string_view outcome) { platform::Log::info("FileShares", outcome); };
  if (!name || !serverUrl) return tell("Failed to set the SSO credentials for user: nobody is signed in");
  if (!password || password->empty()) {
    return tell("Failed to set the SSO credentials for user: the signed-in user's login password is not saved");
  }
  // Told once the keychain has it, which may be after this returns.
  shareManager_->saveSingleSignOnCredentials(name, password, [tell](bool saved) {
    tell(saved ? "Successfully set the SSO credentials for user: the file shares' single-sign-on credential is the "
                 "signed-in user's name and saved login password"
               : "Failed to set the SSO credentials for user: the keychain did not take them");
  });
}

void BrenvoldFilesHelper::clearFileSharesOnLogout() {
  platform::RunLoop::assertMainThread();
  FilesSession& session = shareManager_->session();
  CredentialsAccessor& credentials = shareManager_->credentials();
  const std::string service(kFilesKeychainService);
  const std::string group(filesAccessGroup);
  const bool enrolled = session.isEnrolled();
  // Whatever the device, no share check of the user's reaches a server from here on.
  shareManager_->stopChecks();
  if (enrolled && !session.isShared()) return;
  // A list being made ready for this user writes no more, and takes back what it wrote.
  shareManager_->itemsCleared();
  if (enrolled) {
    credentials.deleteAllPasswords(service, group);
    shareManager_->setShares({});
    shareManager_->save();
    for (const auto& cookie : cookies_.cookies()) cookies_.deleteCookie(cookie);
    return;
  }
  auto shares = shareManager_->persistedShares();
  for (const auto& share : shares) {
    if (share->passwordId()) credentials.deletePasswordForAccount(*share->passwordId(), service, group);
    share->setReachable(false);
  }
  // Items of user shares that a server list displaced are referenced by no stored share any more:
  // every share's own item (an account without "|") goes.
  for (const auto& account : credentials.accounts(service, group)) {
    if (account.find('|') == std::string::npos) credentials.deletePasswordForAccount(account, service, group);
  }
  const auto name = session.signedInUserName();
  const auto serverUrl = session.serverUrl();
  if (name && serverUrl) credentials.deletePasswordForAccount(*serverUrl + "|" + *name, service, group);
  shareManager_->setShares(std::move(shares));
  shareManager_->save();
}

}  // namespace brenvold
