// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/JsonString.h"

#include <algorithm>

#include "platform/foundation/JsonValueCoding.h"

namespace platform {

void appendJsonString(std::string_view text, std::string& out) {
  // Printable ASCII without quote or backslash as it is (the most of what is written, at little
  // cost); anything else as the tree's writer writes it.
  const bool plain = std::all_of(text.begin(), text.end(),
                                 [](unsigned char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
  if (!plain) {
    out += dumpJson(Json(std::string(text)));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

}  // namespace platform
