// SPDX-License-Identifier: Apache-2.0
#include "app/files/DefaultSMBConnectionChecker.h"

#include "app/files/SMBCheckProcess.h"

namespace brenvold {

DefaultSMBConnectionChecker::DefaultSMBConnectionChecker(std::shared_ptr<const CredentialsAccessor> credentials)
    : credentials_(std::move(credentials)) {}

void DefaultSMBConnectionChecker::check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop,
                                        Completion completion) {
  auto checked = target(*share, *credentials_);
  if (!checked) return completion(checked.error());
  const auto& [url, credential] = checked.value();
  auto answer = SMBCheckProcess::run({url.absoluteString(), credential.user, credential.password}, *stop);
  if (!answer) return completion(stoppedResult());
  using Kind = ShareConnectionError::Kind;
  switch (answer->outcome) {
    case SMBCheckAnswer::Outcome::opened:
      return completion(true);
    case SMBCheckAnswer::Outcome::clientUnavailable:
      return completion(ShareConnectionError{Kind::couldNotInitializeSmbClient, std::move(answer->error)});
    case SMBCheckAnswer::Outcome::notOpened:
      return completion(ShareConnectionError{Kind::shareConnectionError, std::move(answer->error)});
  }
}

}  // namespace brenvold
