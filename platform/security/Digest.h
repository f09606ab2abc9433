// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::security {

enum class DigestAlgorithm { md5, sha1, sha224, sha256, sha384, sha512 };

/// Length of the algorithm's digest in bytes.
std::size_t digestLength(DigestAlgorithm algorithm);

/// The digest of `bytes` (any length, empty included).
std::vector<std::uint8_t> digest(DigestAlgorithm algorithm, const void* bytes, std::size_t length);
inline std::vector<std::uint8_t> digest(DigestAlgorithm algorithm, const std::vector<std::uint8_t>& bytes) {
  return digest(algorithm, bytes.data(), bytes.size());
}
inline std::vector<std::uint8_t> digest(DigestAlgorithm algorithm, std::string_view text) {
  return digest(algorithm, text.data(), text.size());
}

/// Each byte as two lower-case hexadecimal digits.
std::string hexString(const std::vector<std::uint8_t>& bytes);

}  // namespace platform::security
