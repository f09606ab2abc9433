// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::security {

/// Standard Base64 (RFC 4648 alphabet, "=" padding, one line).
std::string base64Encode(const void* bytes, std::size_t length);
inline std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
  return base64Encode(bytes.data(), bytes.size());
}
inline std::string base64Encode(std::string_view text) { return base64Encode(text.data(), text.size()); }

/// Strict decoding: the length is a multiple of 4, every character is of the standard alphabet
/// (no "-", "_", blanks or line breaks) and "=" appears only as one or two final padding characters.
/// Anything else has no value.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace platform::security
