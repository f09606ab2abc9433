// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/catalog/VppLicenseBaseInfo.h"
#include "kit/catalog/VppToken.h"
#include "kit/core/BrenvoldApi.h"
#include "kit/core/Filter.h"

namespace brenvoldkit {

/// Volume-purchase tokens and licence counts. List reads without "locale"; completions as for
/// every list read of the kit.
class VppApi {
 public:
  template <class T>
  using Completion = BrenvoldApi::Completion<T>;

  VppApi() = delete;

  /// GET "/vpp/tokens", with "filter" when given.
  static void getVppTokens(const std::shared_ptr<Filter>& filter, Completion<std::vector<VppToken>> completion);
  /// GET "/vpp/" + token + "/licenses/baseInfo", the token as one path segment (an empty token
  /// gives "/vpp//licenses/baseInfo"), with "filter" when given.
  static void getVppLicenseBaseInfos(const std::string& vppToken, const std::shared_ptr<Filter>& filter,
                                     Completion<std::vector<VppLicenseBaseInfo>> completion);
  /// GET "/vpp/licenses/baseInfo" without filter.
  static void getAllVppLicenseBaseInfos(Completion<std::vector<VppLicenseBaseInfo>> completion);
};

}  // namespace brenvoldkit
