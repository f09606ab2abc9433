// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/olderclient/URLConnectionHandler.h"
#include "app/olderclient/UserModel.h"

namespace brenvold {

class GetUsernameDelegate {
 public:
  virtual ~GetUsernameDelegate() = default;
  /// The signed-in user, or none on any failure with what failed.
  virtual void userLoaded(std::shared_ptr<UserModel> user, const platform::ErrorPtr& error) = 0;
};

/// Loads the current authorization into a `UserModel` and hands the raw answer to the newer
/// session. Lives across logins: an answer that does not parse hands on none, never an earlier
/// user's model.
class GetUsernameHandler : public URLConnectionHandler {
 public:
  explicit GetUsernameHandler(const std::shared_ptr<OlderClientSession>& session) : URLConnectionHandler(session) {
    fixConnectionTimeout();
  }

  /// NO while a load runs (or without a usable server URL); the delegate is held weakly.
  bool loadUsername(std::weak_ptr<GetUsernameDelegate> delegate);
  /// The model of the last answer that parsed.
  const std::shared_ptr<UserModel>& userModel() const { return userModel_; }

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 private:
  void answer(std::shared_ptr<UserModel> user, const platform::ErrorPtr& error = nullptr);

  std::weak_ptr<GetUsernameDelegate> delegate_;
  std::shared_ptr<UserModel> userModel_;
};

}  // namespace brenvold
