// SPDX-License-Identifier: Apache-2.0
#include "kit/devices/AuthorizedDeviceApi.h"

namespace brenvoldkit {

// Fetches the calling device's file-share configurations as a list by passing filter, completion
// and answer queue on to `BrenvoldApi::getResults`, with `std::nullopt` so that no locale is sent.
std::shared_ptr<platform::URLSessionTask> AuthorizedDeviceApi::getBrenvoldFilesConfigurations(
    const std::shared_ptr<Filter>& filter, BrenvoldApi::Completion<std::vector<BrenvoldFilesConfiguration>> completion,
    platform::DispatchQueue* answerQueue) {
  return BrenvoldApi::getResults<BrenvoldFilesConfiguration>(kFilesConfigurationsEndpoint, filter, std::nullopt,
                                                             std::move(completion), answerQueue);
}

}  // namespace brenvoldkit
