// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A list of texts as a request body: {"values": [...]}, written also when empty.
struct StringListContainer {
  std::vector<std::string> values;

  static platform::DecodeResult<StringListContainer> fromJson(const platform::Json& json, const std::string& path) {
    StringListContainer c;
    platform::JsonObjectReader in(json, path);
    in.required("values", c.values);
    return in.finish(std::move(c));
  }
  platform::Json toJson() const { return platform::JsonObjectWriter().set("values", values).take(); }

  friend bool operator==(const StringListContainer&, const StringListContainer&) = default;
};

}  // namespace brenvoldkit
