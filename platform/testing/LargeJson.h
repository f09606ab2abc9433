// SPDX-License-Identifier: Apache-2.0
#pragma once

// Large JSON answers for the tests of the parse roads: an object of many keys, one holding long
// strings, or a long list set in a frame, made in one pass; and where a list's elements pass what
// may be made of their text.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/JsonView.h"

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

/// `frame` with its "@" replaced by a list of `count` copies of `item`.
inline std::string withListOf(std::string_view frame, std::string_view item, std::size_t count) {
  std::string list;
  list.reserve(count * (item.size() + 1) + 2);
  list += '[';
  for (std::size_t at = 0; at < count; ++at) {
    if (at > 0) list += ',';
    list.append(item);
  }
  list += ']';
  std::string text(frame);
  return text.replace(text.find('@'), 1, list);
}

/// How many elements of a list, each making `cost` bytes of its item of `itemBytes` and a comma,
/// spend the allowance of what may be made of a text (json_detail::recordBudget) beyond what
/// their text gives, its frame's few bytes aside: more of them are too many.
inline std::size_t elementsPastBudget(std::size_t cost, std::size_t itemBytes) {
  return json_detail::kRecordBytesAllowance / (cost - json_detail::kRecordBytesPerTextByte * (itemBytes + 1));
}

}  // namespace platform::testing
