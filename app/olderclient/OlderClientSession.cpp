// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/OlderClientSession.h"

#include <mutex>

#include "app/olderclient/URLRequestUserAgent.h"

namespace brenvold {
namespace {

std::mutex sessionMutex;
std::shared_ptr<OlderClientSession>& installedSession() {
  static std::shared_ptr<OlderClientSession> session;
  return session;
}

}  // namespace

void OlderClientSession::prepareUrlRequest(platform::URLRequest& request) const {
  URLRequestUserAgent::setDefaultUserAgent(request);
}

bool OlderClientSession::checkResponse(const URLConnection& connection, bool logout) {
  (void)connection;
  (void)logout;
  return true;
}

brenvoldkit::LoginObject OlderClientSession::createLoginObject(const std::optional<std::string>& user,
                                                               const std::optional<std::string>& password,
                                                               const std::optional<std::string>& termsType,
                                                               std::optional<std::int64_t> termsVersion) const {
  brenvoldkit::LoginObject login;
  login.userName = user;
  login.password = password;
  if (termsType && termsVersion) {
    login.acceptedTerms = std::vector{brenvoldkit::AcceptedTerm{brenvoldkit::TermAction::accept, termsType, termsVersion}};
  }
  return login;
}

OlderClientSession& olderClientSession() {
  static OlderClientSession fallback;
  std::lock_guard lock(sessionMutex);
  auto& session = installedSession();
  return session ? *session : fallback;
}

void setOlderClientSession(std::shared_ptr<OlderClientSession> session) {
  std::lock_guard lock(sessionMutex);
  installedSession() = std::move(session);
}

}  // namespace brenvold
