// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/VppApi.h"

#include "platform/foundation/PercentEncoding.h"

namespace brenvoldkit {

// Fetches lists of VPP tokens and license base infos. Each method only chooses path and element
// type, then leaves request and completion to `BrenvoldApi::getResults`.
void VppApi::getVppTokens(const std::shared_ptr<Filter>& filter, Completion<std::vector<VppToken>> completion) {
  BrenvoldApi::getResults<VppToken>("/vpp/tokens", filter, std::nullopt, std::move(completion));
}

void VppApi::getVppLicenseBaseInfos(const std::string& vppToken, const std::shared_ptr<Filter>& filter,
                                    Completion<std::vector<VppLicenseBaseInfo>> completion) {
  // Encoding keeps the token within one path segment: "a/b" gives "/vpp/a%2Fb/licenses/baseInfo".
  const std::string path = "/vpp/" + platform::percentEncodePathSegment(vppToken) + "/licenses/baseInfo";
  BrenvoldApi::getResults<VppLicenseBaseInfo>(path, filter, std::nullopt, std::move(completion));
}

void VppApi::getAllVppLicenseBaseInfos(Completion<std::vector<VppLicenseBaseInfo>> completion) {
  // Neither token nor filter narrows this request.
  BrenvoldApi::getResults<VppLicenseBaseInfo>("/vpp/licenses/baseInfo", nullptr, std::nullopt, std::move(completion));
}

}  // namespace brenvoldkit
