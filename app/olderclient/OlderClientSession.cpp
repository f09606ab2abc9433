// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/OlderClientSession.h"

#include "app/olderclient/NullOlderClientSession.h"
#include "app/olderclient/OlderAnswerStatus.h"
#include "app/olderclient/URLConnection.h"
#include "app/olderclient/URLRequestUserAgent.h"

namespace brenvold {

// Holds the parts of nobody's session that do some work: requests get the default user agent and
// no device headers, answers are judged by their status alone, and a login body is built from the
// caller's values without any stored state.
void NullOlderClientSession::prepareUrlRequest(platform::URLRequest& request) const {
  URLRequestUserAgent::setDefaultUserAgent(request);
}

// The logout flag has no effect, because there is no session that a failing answer could end.
bool NullOlderClientSession::checkResponse(const URLConnection& connection, bool logout) {
  (void)logout;
  return answerSucceeds(OlderAnswerKind::model, connection.statusCode());
}

brenvoldkit::LoginObject NullOlderClientSession::createLoginObject(const std::optional<std::string>& user,
                                                                   const std::optional<std::string>& password,
                                                                   const std::optional<std::string>& termsType,
                                                                   std::optional<std::int64_t> termsVersion) const {
  brenvoldkit::LoginObject login;
  login.userName = user;
  login.password = password;
  // An acceptance needs both the type and the version of the terms; with only one of them
  // acceptedTerms is left as it was created.
  if (termsType && termsVersion) {
    login.acceptedTerms =
        std::vector{brenvoldkit::AcceptedTerm{brenvoldkit::TermAction::accept, termsType, termsVersion}};
  }
  return login;
}

}  // namespace brenvold
