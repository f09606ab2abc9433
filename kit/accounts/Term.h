// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A term of use that the server asks the user to accept. All members are required.
struct Term {
  std::string type;
  std::int64_t version = 0;
  std::string text;

  friend bool operator==(const Term&, const Term&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("type", r.type);
    f("version", r.version);
    f("text", r.text);
  }
};

}  // namespace brenvoldkit
