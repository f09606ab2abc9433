// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace brenvold {

/// The list one page of the app store shows.
enum class AppInventoryListType : std::uint8_t {
  all = 0,
  release = 1,
  review = 2,
  development = 3,
  updates = 4,
  requestPublicApps = 5,
};

}  // namespace brenvold
