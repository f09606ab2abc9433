// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvold {

/// Digest algorithms, with digest lengths 16, 20, 28, 32, 48 and 64 bytes.
enum class HashType { md5, sha1, sha224, sha256, sha384, sha512 };

enum class HashOutputType { hex, base64 };

using Data = std::vector<std::uint8_t>;

/// The digest of the whole buffer (the empty buffer included).
Data digest(const Data& data, HashType type);
/// Each byte as two lower-case hexadecimal digits.
std::string hexEncodedString(const Data& data);
/// The digest in the chosen text form (Base64: standard alphabet, padded, one line).
std::string hashed(const Data& data, HashType type, HashOutputType output);
/// The digest of the DER header of a 2048-bit RSA public key followed by `data` (the raw key).
std::string hashedWithRsa2048KeyHeader(const Data& data, HashType type, HashOutputType output);
/// The digest of the text's UTF-8 bytes; none when the text is not valid UTF-8.
std::optional<std::string> hashed(std::string_view text, HashType type, HashOutputType output);
/// SHA-1 of the text's UTF-8 bytes as 40 lower-case hexadecimal digits; none when not valid UTF-8.
std::optional<std::string> sha1(std::string_view text);

}  // namespace brenvold
