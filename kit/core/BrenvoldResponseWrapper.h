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

  static platform::DecodeResult<BrenvoldResponseWrapper> fromJson(const platform::Json& json, const std::string& path) {
    return read(platform::JsonObjectReader(json, path));
  }
  /// Releases each result's part of the tree once it is decoded.
  static platform::DecodeResult<BrenvoldResponseWrapper> fromJson(platform::Json&& json, const std::string& path) {
    return read(platform::JsonObjectReader(std::move(json), path));
  }

  platform::Json toJson() const {
    platform::JsonObjectWriter w;
    w.set("total", total).set("status", status).set("message", message);
    w.set("results", results).set("errors", errors).set("extras", extras);
    return w.take();
  }

 private:
  static platform::DecodeResult<BrenvoldResponseWrapper> read(platform::JsonObjectReader&& r) {
    BrenvoldResponseWrapper w;
    r.optional("total", w.total).optional("status", w.status).optional("message", w.message);
    r.optional("results", w.results).optional("errors", w.errors).optional("extras", w.extras);
    return r.finish(std::move(w));
  }
};

}  // namespace brenvoldkit
