// SPDX-License-Identifier: Apache-2.0
#include <cstddef>
#include <cstdint>

#include "kit/core/fuzz/CookieFuzzing.h"
#include "kit/core/fuzz/DecoderFuzzing.h"

#include "platform/foundation/Log.h"

// Refused inputs are the fuzzer's daily bread: their log lines are dropped.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::setSink([](const platform::LogRecord&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  brenvoldkit::fuzzing::fuzzDecoders(input);
  brenvoldkit::fuzzing::fuzzCookies(input);
  return 0;
}
