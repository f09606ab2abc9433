// SPDX-License-Identifier: Apache-2.0
#include "app/login/BiometricsService.h"

#include "app/support/MainQueue.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

namespace {
// Asks for biometric authentication under one policy, which the check and the prompt share.
constexpr auto kBiometricsPolicy =
    platform::LocalAuthenticationContext::Policy::deviceOwnerAuthenticationWithBiometrics;
}

bool BiometricsService::canEvaluate() const { return context && context->canEvaluatePolicy(kBiometricsPolicy); }

void BiometricsService::authenticate(const std::string& reason, std::function<void(bool)> done) const {
  // A null context also ends here, so the call below has one to work with.
  if (!canEvaluate()) return done(true);
  context->evaluatePolicy(kBiometricsPolicy, reason,
                          [done = std::move(done)](bool success, const std::optional<std::string>&) {
                            // The context's answer may come on another thread, so it moves to the
                            // main queue.
                            postToMain([done, success] { done(success); });
                          });
}

}  // namespace brenvold
