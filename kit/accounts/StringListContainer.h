// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A list of texts as a request body: {"values": [...]}, written also when empty.
struct StringListContainer {
  std::vector<std::string> values;

  friend bool operator==(const StringListContainer&, const StringListContainer&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("values", r.values);
  }
};

}  // namespace brenvoldkit
