// SPDX-License-Identifier: Apache-2.0
#include <cstddef>
#include <cstdint>

#include "kit/core/fuzz/DecoderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brenvoldkit::fuzzing::fuzzDecoders(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
