// SPDX-License-Identifier: Apache-2.0
#pragma once

// Large JSON answers for the tests of the parse roads: an object of many keys, or one holding long
// strings, made in one pass.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::testing {

/// `{"k0":0,"k1":1,…}` of `count` distinct keys, then `extraMembers` (",\"a\":1…" as written,
/// or nothing) before the closing brace.
inline std::string jsonObjectOfKeys(std::size_t count, std::string_view extraMembers = {}) {
  std::string text;
  text.reserve(count * 18 + extraMembers.size() + 2);
  text += '{';
  for (std::size_t at = 0; at < count; ++at) {
    if (at > 0) text += ',';
    const std::string number = std::to_string(at);
    text.append("\"k").append(number).append("\":").append(number);
  }
  text.append(extraMembers);
  text += '}';
  return text;
}

/// An object of `count` members "s0", "s1", … each a string of `size` bytes of 'x'.
inline std::string jsonObjectOfStrings(std::size_t count, std::size_t size) {
  std::string text = "{";
  for (std::size_t at = 0; at < count; ++at) {
    if (at > 0) text += ',';
    text.append("\"s").append(std::to_string(at)).append("\":\"").append(size, 'x').append("\"");
  }
  return text + "}";
}

}  // namespace platform::testing
