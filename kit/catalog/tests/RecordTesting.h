// SPDX-License-Identifier: Apache-2.0
#pragma once

// Table-driven JSON round trips for the catalogue records.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit::testing {

/// The record's JSON as an unordered value, so that key order does not matter in comparisons.
inline nlohmann::json unordered(const platform::Json& json) { return nlohmann::json::parse(json.dump()); }

inline nlohmann::json unordered(const char* text) { return nlohmann::json::parse(text); }

/// One row: `input` decodes and re-encodes to `output`; or, without output, fails at `failsAt`.
struct RoundTripRow {
  const char* name;
  const char* input;
  const char* output;           // nullptr: decoding fails
  const char* failsAt = nullptr;  // path of the failing key when it fails
};

template <class T>
void expectRoundTrips(const std::vector<RoundTripRow>& rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto decoded = platform::decodeJsonText<T>(row.input);
    if (!row.output) {
      ASSERT_FALSE(decoded.ok()) << "decoded although it should fail: " << row.input;
      if (row.failsAt) {
        EXPECT_EQ(decoded.error().path, row.failsAt) << decoded.error().description();
      }
      continue;
    }
    ASSERT_TRUE(decoded.ok()) << decoded.error().description();
    EXPECT_EQ(unordered(decoded.value().toJson()), unordered(row.output));
    // A second trip changes nothing.
    auto again = platform::decodeJson<T>(decoded.value().toJson());
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value() == decoded.value());
  }
}

template <class T>
T decodeOrFail(const char* text) {
  auto decoded = platform::decodeJsonText<T>(text);
  EXPECT_TRUE(decoded.ok()) << (decoded.ok() ? "" : decoded.error().description());
  return decoded.ok() ? decoded.value() : T{};
}

}  // namespace brenvoldkit::testing
