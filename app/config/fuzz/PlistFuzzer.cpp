// SPDX-License-Identifier: Apache-2.0
#include <cstddef>
#include <cstdint>

#include "app/config/fuzz/PlistFuzzing.h"

// Passes each libFuzzer input, with its explicit length, to the shared property-list check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brenvold::fuzzing::fuzzPropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
