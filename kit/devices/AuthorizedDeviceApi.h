// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/core/BrenvoldApi.h"
#include "kit/core/Filter.h"
#include "kit/devices/BrenvoldFilesConfiguration.h"

namespace brenvoldkit {

/// The file-share configurations assigned to the calling device. Static operations only.
class AuthorizedDeviceApi {
 public:
  AuthorizedDeviceApi() = delete;

  static constexpr const char* kFilesConfigurationsEndpoint = "/authorizedDevice/filesConfigurations";

  /// List GET of the configurations, with the query item "filter" when a filter is given (no
  /// locale). One configuration that does not decode (a share with an unknown protocol, say)
  /// fails the whole answer. With `answerQueue`, the answer is read and the completion called there.
  /// Returns the request's task (nullptr when none was sent): cancelled, it completes with an error.
  /// `Configuration` is a BasicFilesConfiguration whose shares the caller may read its own way.
  template <class Configuration = BrenvoldFilesConfiguration>
  static std::shared_ptr<platform::URLSessionTask> getBrenvoldFilesConfigurations(
      const std::shared_ptr<Filter>& filter,
      std::type_identity_t<BrenvoldApi::Completion<std::vector<Configuration>>> completion,
      platform::DispatchQueue* answerQueue = nullptr) {
    return BrenvoldApi::getResults<Configuration>(kFilesConfigurationsEndpoint, filter, std::nullopt,
                                                  std::move(completion), answerQueue);
  }
};

}  // namespace brenvoldkit
