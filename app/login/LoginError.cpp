// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginError.h"

namespace brenvold {

// Builds the login failures as shared error objects, one factory per case, and turns whichever
// case is held into display text.
platform::ErrorPtr LoginError::termNotAccepted(brenvoldkit::Term term) {
  return std::make_shared<LoginError>(TermNotAccepted{std::move(term)});
}

platform::ErrorPtr LoginError::message(std::string text) {
  return std::make_shared<LoginError>(Message{std::move(text)});
}

platform::ErrorPtr LoginError::credentialsRefused(std::string text) {
  // The flag alone sets this apart from message(); both share the Message case and its code.
  return std::make_shared<LoginError>(Message{std::move(text), true});
}

platform::ErrorPtr LoginError::other(platform::ErrorPtr error) {
  return std::make_shared<LoginError>(Other{std::move(error)});
}

std::string LoginError::localizedDescription() const {
  if (auto* term = as<TermNotAccepted>()) return "Term not accepted: " + term->term.type;
  if (auto* message = as<Message>()) return message->text;
  // The other two cases have returned, so Other is held; its pointer may be null.
  auto& other = std::get<Other>(value_);
  return other.error ? other.error->localizedDescription() : "Unknown error";
}

}  // namespace brenvold
