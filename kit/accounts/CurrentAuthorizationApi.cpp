// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/CurrentAuthorizationApi.h"

#include "kit/accounts/SecurityRequest.h"
#include "kit/core/AnswerOutcome.h"
#include "kit/core/RequestSender.h"

namespace brenvoldkit {

namespace sr = security_request;

// Fetches the current authorization with a single GET. One reading of the dependencies supplies
// both the server URL and the sender, and the shared security_request decoder turns the answer
// into an optional record.
void CurrentAuthorizationApi::get(Completion completion) {
  auto finish = [completion = std::move(completion)](std::shared_ptr<UserInfoWrapper> result) {
    // The completion defaults to an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (completion) completion(std::move(result));
  };
  auto dependencies = RequestDependencies::read();
  auto components = sr::serverComponents(dependencies, "/vizaz/system/security/currentAuthorization");
  auto url = components ? components->url() : std::nullopt;
  if (!url) return finish(nullptr);
  sendRequest(dependencies, {.url = *url, .logging = RequestLogging::requestOnly},
              answering(&sr::decodeOptionalRecord<UserInfoWrapper>, valueOrEmpty(finish)));
}

}  // namespace brenvoldkit
