// SPDX-License-Identifier: Apache-2.0
#pragma once

// The older client's parse of an answer, as the program took it before its answers were read
// through field lists: the whole text made an nlohmann tree. Kept for the tests and benchmarks
// that compare the field lists' readings with the older ones.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonCoding.h"

namespace brenvold::olderroad {

/// The answer's tree (keys sorted, a repeated key with its last value); none for text that is no
/// JSON or nests deeper than 32 levels.
inline std::optional<nlohmann::json> olderTreeOf(std::string_view text) {
  if (platform::jsonNestingExceeds(text, platform::kLegacyJsonMaxDepth)) return std::nullopt;
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

/// Answers of the shapes every older reading met, for the tables that compare the readings: named
/// rows of texts that are no object, no JSON, nested to the limit and past it, and so on.
inline std::vector<std::pair<std::string, std::string>> olderAnswerShapes() {
  return {
      {"empty object", "{}"},
      {"top-level array", R"([{"results":[]}])"},
      {"top-level string", R"("text")"},
      {"top-level number", "5"},
      {"top-level null", "null"},
      {"byte-order mark", "\xEF\xBB\xBF{}"},
      {"32 levels", std::string(31, '[') + "{}" + std::string(31, ']')},
      {"33 levels", std::string(32, '[') + "{}" + std::string(32, ']')},
      {"not JSON", R"({"results":[)"},
      {"garbage after", R"({"results":[]} x)"},
      {"unknown members", R"({"novel":{"deep":[1,2,{"x":"y"}]},"page":{"size":1},"total":1})"},
  };
}

}  // namespace brenvold::olderroad
