// SPDX-License-Identifier: Apache-2.0
#include "app/files/DefaultSMBConnectionChecker.h"

#include "app/files/SMBClient.h"
#include "app/files/SMBLibrary.h"

namespace brenvold {

DefaultSMBConnectionChecker::DefaultSMBConnectionChecker(std::shared_ptr<const CredentialsAccessor> credentials)
    : credentials_(std::move(credentials)) {}

void DefaultSMBConnectionChecker::check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop,
                                        Completion completion) {
  auto checked = target(*share, *credentials_);
  if (!checked) return completion(checked.error());
  using Kind = ShareConnectionError::Kind;
  if (const auto& library = SMBLibrary::shared(); !library) {
    return completion(ShareConnectionError{Kind::couldNotInitializeSmbClient, library.error()});
  }
  // The library's calls block and cannot be stopped from another thread: the stop is asked before
  // each step (the client may wait its turn behind other checks), the client signs in with nothing
  // once stopped, and the context is freed, its connection closed, as soon as the call returns.
  if (stop->stopped()) return completion(stoppedResult());
  // The client reads only the host and port of the server address; the share is the last segment.
  auto client = SMBClient::create(checked.value().url, "", checked.value().credential, stop);
  if (!client) return completion(ShareConnectionError{Kind::couldNotInitializeSmbClient});
  auto error =
      stop->stopped() ? nullptr : client->connectShare(checked.value().url.lastPathComponent(), /*encrypted=*/false);
  client.reset();
  if (stop->stopped()) return completion(stoppedResult());
  if (error) return completion(ShareConnectionError{Kind::shareConnectionError, error});
  completion(true);
}

}  // namespace brenvold
