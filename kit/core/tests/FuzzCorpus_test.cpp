// SPDX-License-Identifier: Apache-2.0
// Replays the inputs the decoder fuzzer keeps, so that what it once found stays fixed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

/// An app's version whose name has `count` keys in descending order.
std::string descendingNames(int count) {
  std::string names;
  for (int at = count; at > 0; --at) {
    char key[32];
    std::snprintf(key, sizeof key, "\"k%06d\":\"\"", at);
    names += (names.empty() ? "" : ",") + std::string(key);
  }
  return R"({"results":[{"versions":[{"name":{)" + names + "}}]}]}";
}

TEST(FuzzCorpusTest, TheDecodersCheckHoldsOnTextsOfAnyLength) {
  // Each short, and brought by spaces past the length up to which a refused text is read through the
  // tree (beyond it the reading says less of why, by design, but refuses and takes the same texts).
  const std::string envelope = R"({"total":1,"status":"OK","message":"","results":[{"name":"a","count":)";
  const std::string texts[] = {
      R"({"total":"x")",
      R"({"total":"x"})",
      envelope + R"(18446744073709551616}]})",
      envelope + R"(-9223372036854775809}]})",
      envelope + R"(-0}]})",
      envelope + R"(1e400}]})",
      envelope + R"(2,"kinds":["APP","
"]}]})",
      R"([""\", {"ab":-0}, 18446744073709551616])",
      // A repeated key whose first value is of another kind: its last value holds.
      R"({"results":[{"versions":[{"name":{"":1,"":""}}]}]})",
      descendingNames(4000),
  };
  for (const auto& text : texts) {
    for (const std::size_t length : {text.size(), platform::kTreeDecodedTextBytes + 1}) {
      const std::string input = text + std::string(length - text.size(), ' ');
      SCOPED_TRACE(text + " in " + std::to_string(input.size()) + " bytes");
      fuzzing::fuzzDecoders(input);
    }
  }
}

TEST(FuzzCorpusTest, NestingBeyondTheLimitIsADecodingFailure) {
  std::ifstream file(std::filesystem::path(BRENVOLD_SOURCE_DIR) / "kit/core/fuzz/corpus/filter-deep-300");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(platform::decodeJsonText<FilterCodingWrapper>(text.str()).ok());
}

}  // namespace
}  // namespace brenvoldkit
