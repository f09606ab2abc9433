// SPDX-License-Identifier: Apache-2.0
// Replays the inputs the decoder fuzzer keeps, so that what it once found stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/core/fuzz/CookieFuzzing.h"
#include "kit/core/fuzz/DecoderFuzzing.h"

namespace brenvoldkit {
namespace {

TEST(FuzzCorpusTest, EveryKeptInputDecodesWithoutFault) {
  const std::filesystem::path folder = std::filesystem::path(BRENVOLD_SOURCE_DIR) / "kit/core/fuzz/corpus";
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    SCOPED_TRACE(entry.path().filename().string());
    fuzzing::fuzzDecoders(bytes.str());
    fuzzing::fuzzCookies(bytes.str());
    ++count;
  }
  EXPECT_GT(count, 0u);
}

TEST(FuzzCorpusTest, NestingBeyondTheLimitIsADecodingFailure) {
  std::ifstream file(std::filesystem::path(BRENVOLD_SOURCE_DIR) / "kit/core/fuzz/corpus/filter-deep-300");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(platform::decodeJsonText<FilterCodingWrapper>(text.str()).ok());
}

}  // namespace
}  // namespace brenvoldkit
