// SPDX-License-Identifier: Apache-2.0
#include "app/config/HashType.h"

#include <algorithm>

#include "app/support/StringHelpers.h"
#include "platform/security/Base64.h"
#include "platform/security/Digest.h"

namespace brenvold {
namespace {

// Computes digests of bytes or text and renders them as hexadecimal or Base64. The public
// functions map HashType to the platform's algorithm here, and those returning text pass the
// digest through textForm. Text input must first pass a UTF-8 check, while byte input is hashed as
// it is.
platform::security::DigestAlgorithm algorithmOf(HashType type) {
  using platform::security::DigestAlgorithm;
  switch (type) {
    case HashType::md5:
      return DigestAlgorithm::md5;
    case HashType::sha1:
      return DigestAlgorithm::sha1;
    case HashType::sha224:
      return DigestAlgorithm::sha224;
    case HashType::sha256:
      return DigestAlgorithm::sha256;
    case HashType::sha384:
      return DigestAlgorithm::sha384;
    case HashType::sha512:
      return DigestAlgorithm::sha512;
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return DigestAlgorithm::sha256;
}

constexpr std::uint8_t kRsa2048KeyHeader[] = {0x30, 0x82, 0x01, 0x22, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
                                              0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00, 0x03, 0x82, 0x01, 0x0f, 0x00};

// A 32-byte digest becomes 64 characters in hexadecimal or 44 in Base64.
std::string textForm(const Data& digest, HashOutputType output) {
  return output == HashOutputType::base64 ? platform::security::base64Encode(digest) : hexEncodedString(digest);
}

}  // namespace

Data digest(const Data& data, HashType type) { return platform::security::digest(algorithmOf(type), data); }

std::string hexEncodedString(const Data& data) { return platform::security::hexString(data); }

std::string hashed(const Data& data, HashType type, HashOutputType output) {
  return textForm(digest(data, type), output);
}

// Header and key are joined in one buffer because the digest must cover both in this order; 270
// key bytes make 294 hashed bytes.
std::string hashedWithRsa2048KeyHeader(const Data& data, HashType type, HashOutputType output) {
  Data keyed(sizeof(kRsa2048KeyHeader) + data.size());
  std::copy(std::begin(kRsa2048KeyHeader), std::end(kRsa2048KeyHeader), keyed.begin());
  std::copy(data.begin(), data.end(), keyed.begin() + sizeof(kRsa2048KeyHeader));
  return hashed(keyed, type, output);
}

// Hashes the view directly, without copying it into a Data buffer.
std::optional<std::string> hashed(std::string_view text, HashType type, HashOutputType output) {
  if (!isValidUtf8(text)) return std::nullopt;
  return textForm(platform::security::digest(algorithmOf(type), text), output);
}

std::optional<std::string> sha1(std::string_view text) { return hashed(text, HashType::sha1, HashOutputType::hex); }

}  // namespace brenvold
