// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// One entry of the public app-store lookup: a bundle id and its artwork at 100 points. The
/// service's other keys are ignored.
struct ItunesResult {
  std::optional<std::string> bundleId;
  std::optional<std::string> artworkUrl100;

  friend bool operator==(const ItunesResult&, const ItunesResult&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("bundleId", r.bundleId);
    f("artworkUrl100", r.artworkUrl100);
  }
};

/// The lookup service's answer.
struct ItunesResultWrapper {
  std::optional<std::vector<ItunesResult>> results;

  friend bool operator==(const ItunesResultWrapper&, const ItunesResultWrapper&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

}  // namespace brenvoldkit
