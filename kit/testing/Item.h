// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit::testing {

/// A record of the tests.
struct Item {
  std::string name;
  std::optional<double> weight;

  static platform::DecodeResult<Item> fromJson(const platform::Json& json, const std::string& path) {
    Item item;
    platform::JsonObjectReader r(json, path);
    // `finish` makes the result from the filled `item`; `path` goes to the reader with the object.
    r.required("name", item.name).optional("weight", item.weight);
    return r.finish(std::move(item));
  }
  // Writes the same two keys `fromJson` reads, so a key renamed in one must be renamed in both.
  platform::Json toJson() const { return platform::JsonObjectWriter().set("name", name).set("weight", weight).take(); }
};

}  // namespace brenvoldkit::testing
