// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

/// The device's local authentication (biometrics). This machine has none: every policy is "not
/// available" and no prompt is ever shown. Tests configure a fake derived from it.
class LocalAuthenticationContext {
 public:
  enum class Policy { deviceOwnerAuthenticationWithBiometrics = 1, deviceOwnerAuthentication = 2 };
  enum class BiometryType { none, touchID, faceID };
  /// Success flag and, on failure, the reason's text.
  using Reply = std::function<void(bool success, std::optional<std::string> error)>;

  virtual ~LocalAuthenticationContext() = default;

  /// Whether a prompt for `policy` can be shown; when not, `error` (if given) gets the reason.
  virtual bool canEvaluatePolicy(Policy policy, std::string* error = nullptr);
  /// Prompts with `reason`; the reply may come on another thread. Without biometrics it fails at
  /// once with "not available".
  virtual void evaluatePolicy(Policy policy, const std::string& reason, Reply reply);
  /// Known after `canEvaluatePolicy`; none on this machine.
  virtual BiometryType biometryType() const { return BiometryType::none; }

  static constexpr const char* kNotAvailable = "not available";
};

}  // namespace platform
