// SPDX-License-Identifier: Apache-2.0
#include "app/files/DefaultSMBConnectionChecker.h"

#include "app/files/SMBClient.h"
#include "app/files/SMBLibrary.h"

namespace brenvold {

DefaultSMBConnectionChecker::DefaultSMBConnectionChecker(std::shared_ptr<const CredentialsAccessor> credentials)
    : credentials_(std::move(credentials)) {}

void DefaultSMBConnectionChecker::check(std::shared_ptr<const Share> share, Completion completion) {
  auto checked = target(*share, *credentials_);
  if (!checked) return completion(checked.error());
  using Kind = ShareConnectionError::Kind;
  if (const auto& library = SMBLibrary::shared(); !library) {
    return completion(ShareConnectionError{Kind::couldNotInitializeSmbClient, library.error()});
  }
  // The client reads only the host and port of the server address; the share is the last segment.
  auto client = SMBClient::create(checked.value().url, "", checked.value().credential);
  if (!client) return completion(ShareConnectionError{Kind::couldNotInitializeSmbClient});
  auto error = client->connectShare(checked.value().url.lastPathComponent(), /*encrypted=*/false);
  client.reset();
  if (error) return completion(ShareConnectionError{Kind::shareConnectionError, error});
  completion(true);
}

}  // namespace brenvold
