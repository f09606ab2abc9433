// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/catalog/AppBaseInfo.h"
#include "kit/catalog/BrenvoldApp.h"
#include "kit/catalog/IosSystemAppItem.h"
#include "kit/core/BrenvoldApi.h"
#include "kit/core/Filter.h"

namespace brenvoldkit {

/// The organisation's app catalogue on the server: apps, their short base information and the
/// system apps the server knows. Uuids travel as single percent-encoded path segments.
///
/// Completions are called exactly once: at once on the caller's thread for failures found before
/// sending (`updateWithoutUuid`, `invalidEndpoint`, `serializationError`), otherwise on the URL
/// session's queue.
class AppApi {
 public:
  template <class T>
  using Completion = BrenvoldApi::Completion<T>;

  static constexpr const char* kAppsEndpoint = "/apps";
  static constexpr const char* kBaseInfoEndpoint = "/apps/baseInfo";
  static constexpr const char* kSystemAppsEndpoint = "/apps/ios/systemApps";

  AppApi() = delete;

  /// GET "/apps", with the query item "filter" when a filter is given.
  static void getApps(const std::shared_ptr<Filter>& filter, Completion<std::vector<BrenvoldApp>> completion);
  /// GET "/apps/" + uuid; every decoding failure (no result included) as deserializationError.
  static void get(const std::string& appUuid, Completion<BrenvoldApp> completion);
  /// POST "/apps" with the app as body; the created app.
  static void create(const BrenvoldApp& app, Completion<BrenvoldApp> completion);
  /// PUT "/apps/" + the app's uuid; `updateWithoutUuid` at once for an app without uuid.
  static void update(const BrenvoldApp& app, Completion<BrenvoldApp> completion);
  /// DELETE "/apps/" + the app's uuid; `updateWithoutUuid` at once for an app without uuid.
  static void delete_(const BrenvoldApp& app, Completion<std::string> completion);
  /// DELETE "/apps/" + uuid.
  static void delete_(const std::string& appUuid, Completion<std::string> completion);
  /// GET "/apps/baseInfo" with "locale" (when given), then "filter" (when given).
  static void getAppsBaseInfo(const std::shared_ptr<Filter>& filter, const std::optional<std::string>& locale,
                              Completion<std::vector<AppBaseInfo>> completion);
  /// GET "/apps/ios/systemApps" without query items.
  static void getIosSystemApps(Completion<std::vector<IosSystemAppItem>> completion);
};

}  // namespace brenvoldkit
