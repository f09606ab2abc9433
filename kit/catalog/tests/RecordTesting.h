// SPDX-License-Identifier: Apache-2.0
#pragma once

// The record round-trip helpers under the catalogue tests' names.

#include "platform/testing/JsonRoundTrips.h"

namespace brenvoldkit::testing {

using platform::testing::decodeOrFail;
using platform::testing::expectRoundTrips;
using platform::testing::RoundTripRow;
using platform::testing::unordered;

}  // namespace brenvoldkit::testing
