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

  static platform::DecodeResult<Term> fromJson(const platform::Json& json, const std::string& path) {
    Term t;
    platform::JsonObjectReader in(json, path);
    in.required("type", t.type).required("version", t.version).required("text", t.text);
    return in.finish(std::move(t));
  }
  platform::Json toJson() const {
    return platform::JsonObjectWriter().set("type", type).set("version", version).set("text", text).take();
  }

  friend bool operator==(const Term&, const Term&) = default;
};

}  // namespace brenvoldkit
