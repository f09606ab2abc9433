// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/config/SingleSignOnConfiguration.h"
#include "kit/accounts/LoginProviderEntry.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"

namespace brenvold {

class LoginViewModel;

/// One step of the login. The view model owns the current step, submits it and installs the step
/// its completion delivers. Main thread only.
class LoginState : public std::enable_shared_from_this<LoginState> {
 public:
  using Result = platform::Result<std::shared_ptr<LoginState>, platform::ErrorPtr>;
  using Completion = std::function<void(Result)>;

  virtual ~LoginState() = default;

  std::shared_ptr<LoginViewModel> owner() const { return owner_.lock(); }
  void setOwner(std::weak_ptr<LoginViewModel> owner) { owner_ = std::move(owner); }
  const std::shared_ptr<LoginState>& previous() const { return previous_; }
  void setPrevious(std::shared_ptr<LoginState> previous) { previous_ = std::move(previous); }

  /// Base: completes with this state.
  virtual void submit(Completion completion);
  virtual bool isSubmitEnabled() const { return true; }
  /// Called each time the state becomes current; stores the owner.
  virtual void enter(const std::shared_ptr<LoginViewModel>& owner);
  virtual std::string submitTitle() const;

 private:
  std::weak_ptr<LoginViewModel> owner_;
  std::shared_ptr<LoginState> previous_;
};

/// The credentials of an automatic login.
struct StandardLoginCredentials {
  std::string server;
  std::string user;
  std::string password;
};

/// The start: the data-collection notice when due, then the automatic login decision.
class InitialState : public LoginState {
 public:
  /// The managed device's record could not be loaded.
  class InitializationError final : public platform::Error {
   public:
    std::string domain() const override { return "brenvold.login.initialization"; }
    long code() const override { return 0; }
    std::string localizedDescription() const override { return "Initialization failed"; }
  };
  /// The sender of the data-collection segue: the notice calls it when it finishes.
  using Continuation = std::function<void(platform::Result<std::monostate, platform::ErrorPtr>)>;
  static constexpr const char* kDataCollectionSegue = "DataCollectionViewController";

  void submit(Completion completion) override;
  virtual void autoLogin(const Completion& completion);
  virtual std::optional<StandardLoginCredentials> storedCredentials() const;
};

/// A step with one text field.
class TextEntryState : public LoginState {
 public:
  const std::string& value() const { return value_; }
  /// Notifies the owner.
  void setValue(std::string value);
  bool isSubmitEnabled() const override { return !value_.empty(); }

 private:
  std::string value_;
};

class EnterServerState : public TextEntryState {
 public:
  void enter(const std::shared_ptr<LoginViewModel>& owner) override;
  void submit(Completion completion) override;
};

class EnterUserState : public TextEntryState {
 public:
  explicit EnterUserState(std::string serverUrl) : serverUrl_(std::move(serverUrl)) {}
  const std::string& serverUrl() const { return serverUrl_; }
  void enter(const std::shared_ptr<LoginViewModel>& owner) override;
  void submit(Completion completion) override;

 private:
  std::string serverUrl_;
};

class EnterPasswordState : public TextEntryState {
 public:
  EnterPasswordState(std::string user, std::string serverUrl)
      : user_(std::move(user)), serverUrl_(std::move(serverUrl)) {}
  const std::string& user() const { return user_; }
  const std::string& serverUrl() const { return serverUrl_; }
  bool savePassword() const { return savePassword_; }
  void setSavePassword(bool save) { savePassword_ = save; }
  bool canSavePassword() const;
  virtual void login(Completion completion);

  void enter(const std::shared_ptr<LoginViewModel>& owner) override;
  void submit(Completion completion) override;
  std::string submitTitle() const override;

 private:
  void keepPassword(LoginViewModel& owner, const std::string& password) const;

  std::string user_;
  std::string serverUrl_;
  bool savePassword_ = false;
};

class SingleSignOnState : public LoginState {
 public:
  SingleSignOnState(std::string server, std::optional<std::string> user, SingleSignOnConfiguration config)
      : server_(std::move(server)), user_(std::move(user)), config_(std::move(config)) {}
  const std::string& server() const { return server_; }
  const std::optional<std::string>& user() const { return user_; }
  const SingleSignOnConfiguration& config() const { return config_; }

  /// Submits itself when the configuration asks for it.
  void enter(const std::shared_ptr<LoginViewModel>& owner) override;
  void submit(Completion completion) override;
  std::string submitTitle() const override;

 private:
  std::string server_;
  std::optional<std::string> user_;
  SingleSignOnConfiguration config_;
};

/// The end: runs the work after a login; installing it shows the signed-in screens.
class LoggedInState : public LoginState {
 public:
  void enter(const std::shared_ptr<LoginViewModel>& owner) override;
};

/// The single-sign-on configuration of a login provider of the server's custom login settings;
/// none for a provider of another type.
std::optional<SingleSignOnConfiguration> singleSignOnConfiguration(const brenvoldkit::LoginProviderEntry& provider);

}  // namespace brenvold
