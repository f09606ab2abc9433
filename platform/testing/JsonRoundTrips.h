// SPDX-License-Identifier: Apache-2.0
#pragma once

// Table-driven JSON round trips of records: each row's input decodes and encodes to the row's
// output, and decoding that output changes nothing; or the decoding fails, at the given path.
// Key order carries no meaning in the comparisons.

#include <gtest/gtest.h>

#include <concepts>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonCoding.h"

namespace platform::testing {

/// JSON without key order, for comparisons.
inline nlohmann::json unordered(const Json& json) { return nlohmann::json::parse(json.dump()); }
inline nlohmann::json unordered(const char* text) { return nlohmann::json::parse(text); }

struct RoundTripRow {
  const char* name;
  const char* input;
  /// What the record writes back: "" = the input itself; nullptr = decoding fails.
  const char* output = "";
  /// Where a failing decoding must fail ("" for the top level); nullptr: anywhere.
  const char* failsAt = nullptr;
};

template <class T>
struct IsSharedPointer : std::false_type {};
template <class T>
struct IsSharedPointer<std::shared_ptr<T>> : std::true_type {};

template <class T>
void expectRoundTrip(const RoundTripRow& row) {
  SCOPED_TRACE(row.name);
  auto decoded = decodeJsonText<T>(row.input);
  if (!row.output) {
    ASSERT_FALSE(decoded.ok()) << "decoded although it should fail: " << row.input;
    if (row.failsAt) {
      EXPECT_EQ(decoded.error().path, row.failsAt) << decoded.error().description();
    }
    return;
  }
  ASSERT_TRUE(decoded.ok()) << decoded.error().description();
  Json written = encodeJson(decoded.value());
  EXPECT_EQ(unordered(written), unordered(*row.output ? row.output : row.input));
  auto again = decodeJson<T>(written);
  ASSERT_TRUE(again.ok()) << again.error().description();
  EXPECT_EQ(unordered(encodeJson(again.value())), unordered(written)) << "a second trip changed the record";
  if constexpr (std::equality_comparable<T> && !IsSharedPointer<T>::value) {
    EXPECT_TRUE(again.value() == decoded.value()) << "a second trip changed the record";
  }
}

template <class T>
void expectRoundTrips(std::initializer_list<RoundTripRow> rows) {
  for (const auto& row : rows) expectRoundTrip<T>(row);
}

/// Decodes `text` as T, failing the test (and giving T{}) when it does not decode.
template <class T>
T decodeOrFail(const char* text) {
  auto decoded = decodeJsonText<T>(text);
  EXPECT_TRUE(decoded.ok()) << (decoded.ok() ? "" : decoded.error().description());
  return decoded.ok() ? decoded.value() : T{};
}

}  // namespace platform::testing
