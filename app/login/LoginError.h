// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "kit/accounts/Term.h"
#include "platform/foundation/Error.h"

namespace brenvold {

/// The failure of a login as the login screens see it.
class LoginError final : public platform::Error {
 public:
  /// The server demanded the term and the user did not accept it.
  struct TermNotAccepted {
    brenvoldkit::Term term;
  };
  /// The login failed with a text to show.
  struct Message {
    std::string text;
    /// The server answered and refused the user name and password (401 or 403).
    bool credentialsRefused = false;
  };
  /// The login failed with another error.
  struct Other {
    platform::ErrorPtr error;
  };
  using Value = std::variant<TermNotAccepted, Message, Other>;

  explicit LoginError(Value value) : value_(std::move(value)) {}
  static platform::ErrorPtr termNotAccepted(brenvoldkit::Term term);
  static platform::ErrorPtr message(std::string text);
  /// A message for credentials the server refused.
  static platform::ErrorPtr credentialsRefused(std::string text);
  static platform::ErrorPtr other(platform::ErrorPtr error);

  const Value& value() const { return value_; }
  /// The case's payload, or nullptr for another case.
  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value_);
  }

  std::string domain() const override { return "brenvold.login"; }
  long code() const override { return static_cast<long>(value_.index()); }
  std::string localizedDescription() const override;

 private:
  Value value_;
};

/// An error without payload.
class UnknownError final : public platform::Error {
 public:
  std::string domain() const override { return "brenvold.unknown"; }
  long code() const override { return 0; }
  std::string localizedDescription() const override { return "Unknown error"; }
};

}  // namespace brenvold
