// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/GetUsernameHandler.h"

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "platform/foundation/NetworkError.h"

namespace brenvold {
namespace {

// Fetches the current authorization and turns the answer into a delegate call: the model on
// success, otherwise no user and an error. Both callbacks drop the connection before they answer.
// A failure leaves `userModel_` at the last model that parsed.
platform::ErrorPtr unreadable() {
  return std::make_shared<platform::NetworkError>(platform::NetworkError::Kind::badServerResponse,
                                                  "the current authorization");
}

}  // namespace

bool GetUsernameHandler::loadUsername(std::weak_ptr<GetUsernameDelegate> delegate) {
  if (isBusy()) return false;
  auto request = requestWithUrlString(serverUrl("/vizaz/system/security/currentAuthorization"));
  if (!request) return false;
  // Replaced after the checks above, so a call refused as busy does not divert the running load's
  // answer.
  delegate_ = std::move(delegate);
  return connectionWithRequest(*request) != nullptr;
}

void GetUsernameHandler::connectionDidFinishLoading(URLConnection& connection) {
  dropConnection();
  if (!answerSucceeded(connection)) {
    OlderRequestLog::failure(connection);
    answer(nullptr, unreadable());
    return;
  }
  OlderRequestLog::success(connection);
  const auto& text = connection.responseString();
  auto roles = text ? UserRoles::ofAnswer(*text) : std::nullopt;
  const auto current = session();
  // The steps below need all three: the roles for the model, the response for its version header
  // and the session to take the data.
  if (!roles || !connection.response() || !current) {
    answer(nullptr, unreadable());
    return;
  }
  // The session gets the raw data before the delegate is told, so the delegate finds it already
  // handed over.
  current->initCurrentAuthorizationLoadedWithData(*connection.responseData());
  userModel_ =
      std::make_shared<UserModel>(std::move(*roles), connection.response()->value("X-Brenvold-Version"), current);
  answer(userModel_);
}

void GetUsernameHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  dropConnection();
  answer(nullptr, std::make_shared<platform::NetworkError>(error));
}

void GetUsernameHandler::answer(std::shared_ptr<UserModel> user, const platform::ErrorPtr& error) {
  if (auto delegate = delegate_.lock()) delegate->userLoaded(std::move(user), error);
}

}  // namespace brenvold
