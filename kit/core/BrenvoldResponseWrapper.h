// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The server's envelope around results. Every member may be absent or null; absent members are
/// left out when writing. "errors" maps exception codes (decimal keys) to optional texts.
template <class T>
struct BrenvoldResponseWrapper {
  std::optional<std::int64_t> total;
  std::optional<std::string> status;
  std::optional<std::string> message;
  std::optional<std::vector<T>> results;
  std::optional<std::map<std::int64_t, std::optional<std::string>>> errors;
  std::optional<std::map<std::string, std::optional<double>>> extras;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("total", r.total);
    f("status", r.status);
    f("message", r.message);
    f("results", r.results);
    f("errors", r.errors);
    f("extras", r.extras);
  }
};

}  // namespace brenvoldkit
