// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/security/LocalAuthenticationContext.h"

namespace platform::testing {

/// Biometrics as a test sets them up: available or not, of which type; prompts are kept until the
/// test answers them with `reply`.
class FakeLocalAuthenticationContext : public LocalAuthenticationContext {
 public:
  bool available = false;
  BiometryType type = BiometryType::touchID;
  std::vector<std::string> reasons;  // of every prompt, in order

  bool canEvaluatePolicy(Policy, std::string* error = nullptr) override {
    if (!available && error) *error = kNotAvailable;
    return available;
  }
  void evaluatePolicy(Policy, const std::string& reason, Reply reply) override {
    reasons.push_back(reason);
    pending_.push_back(std::move(reply));
  }
  BiometryType biometryType() const override { return available ? type : BiometryType::none; }

  bool hasPendingPrompt() const { return !pending_.empty(); }
  /// Answers the oldest prompt.
  void reply(bool success) {
    if (pending_.empty()) return;
    auto reply = std::move(pending_.front());
    pending_.erase(pending_.begin());
    reply(success, success ? std::nullopt : std::optional<std::string>("cancelled"));
  }

 private:
  std::vector<Reply> pending_;
};

}  // namespace platform::testing
