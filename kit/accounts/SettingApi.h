// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/accounts/CustomLoginSettings.h"
#include "kit/accounts/Settings.h"
#include "kit/accounts/SettingsType.h"
#include "kit/core/BrenvoldApi.h"
#include "kit/core/Result.h"

namespace brenvoldkit {

/// Reads server settings: typed organisation settings after login, and a server's custom login
/// settings before anybody is logged in.
class SettingApi {
 public:
  template <class T>
  using Completion = std::function<void(Result<T>)>;

  static constexpr const char* kCustomLoginSettingsPath = "/settings/customLoginSettings";

  /// The list GET of "/settings/" + the type's text; each result is read as T. Completes as the
  /// core's list GET does.
  template <std::derived_from<Settings> T>
  static void getSettings(SettingsType ofType, Completion<std::vector<T>> completion) {
    BrenvoldApi::getResults<T>("/settings/" + std::string(platform::rawValue(ofType)), nullptr, std::nullopt,
                               std::move(completion));
  }

  /// GETs `onServer` (used as typed) + "/brenvold/api/v1/settings/customLoginSettings", with the
  /// query item "userId" when `forUser` is given (also when empty), and reads the body itself as
  /// the answer. A text that gives no URL completes at once, on the caller's thread, with
  /// invalidEndpoint carrying "/settings/customLoginSettings"; other failures are those of the
  /// core's direct GET.
  static void getCustomLoginSettings(const std::string& onServer, const std::optional<std::string>& forUser,
                                     Completion<CustomLoginSettings> completion);
};

}  // namespace brenvoldkit
