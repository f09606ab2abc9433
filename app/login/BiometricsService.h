// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/security/LocalAuthenticationContext.h"

namespace brenvold {

/// The local-authentication context the login steps prompt with.
class BiometricsService {
 public:
  explicit BiometricsService(std::shared_ptr<platform::LocalAuthenticationContext> context =
                                 std::make_shared<platform::LocalAuthenticationContext>())
      : context(std::move(context)) {}

  std::shared_ptr<platform::LocalAuthenticationContext> context;

  bool canEvaluate() const;
  /// Prompts with `reason` when biometrics can be evaluated and hands the success flag to `done`
  /// on the main queue; without biometrics `done` gets true at once (no prompt is shown).
  void authenticate(const std::string& reason, std::function<void(bool)> done) const;
};

}  // namespace brenvold
