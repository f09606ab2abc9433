// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/accounts/AcceptedTerm.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The body of a login request. The password passes through as typed; nothing here keeps or logs
/// it.
struct LoginObject {
  std::optional<std::string> userName;
  std::optional<std::string> orgaName;
  std::optional<std::string> password;
  std::optional<std::string> email;
  std::optional<std::vector<AcceptedTerm>> acceptedTerms;

  /// The record as a JSON object, absent fields left out; no value when it cannot be written.
  std::optional<platform::Json> loginObjectDictionary() const;

  friend bool operator==(const LoginObject&, const LoginObject&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("userName", r.userName);
    f("orgaName", r.orgaName);
    f("password", r.password);
    f("email", r.email);
    f("acceptedTerms", r.acceptedTerms);
  }
};

}  // namespace brenvoldkit
