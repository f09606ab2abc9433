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

  static platform::DecodeResult<ItunesResult> fromJson(const platform::Json& json, const std::string& path) {
    ItunesResult r;
    platform::JsonObjectReader in(json, path);
    in.optional("bundleId", r.bundleId).optional("artworkUrl100", r.artworkUrl100);
    return in.finish(std::move(r));
  }
  platform::Json toJson() const {
    platform::JsonObjectWriter out;
    out.set("bundleId", bundleId).set("artworkUrl100", artworkUrl100);
    return out.take();
  }

  friend bool operator==(const ItunesResult&, const ItunesResult&) = default;
};

/// The lookup service's answer.
struct ItunesResultWrapper {
  std::optional<std::vector<ItunesResult>> results;

  static platform::DecodeResult<ItunesResultWrapper> fromJson(const platform::Json& json,
                                                                      const std::string& path) {
    ItunesResultWrapper w;
    platform::JsonObjectReader in(json, path);
    in.optional("results", w.results);
    return in.finish(std::move(w));
  }
  platform::Json toJson() const {
    platform::JsonObjectWriter out;
    out.set("results", results);
    return out.take();
  }

  friend bool operator==(const ItunesResultWrapper&, const ItunesResultWrapper&) = default;
};

}  // namespace brenvoldkit
