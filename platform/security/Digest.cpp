// SPDX-License-Identifier: Apache-2.0
#include "platform/security/Digest.h"

#include <openssl/evp.h>

namespace platform::security {
namespace {

// Hashes a byte range in one call through OpenSSL's EVP interface and renders bytes as hexadecimal
// text. One mapping from algorithm to EVP method serves both the length query and the hashing, so
// the buffer sized by the first fits what the second writes.
const EVP_MD* method(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::md5:
      return EVP_md5();
    case DigestAlgorithm::sha1:
      return EVP_sha1();
    case DigestAlgorithm::sha224:
      return EVP_sha224();
    case DigestAlgorithm::sha256:
      return EVP_sha256();
    case DigestAlgorithm::sha384:
      return EVP_sha384();
    case DigestAlgorithm::sha512:
      return EVP_sha512();
  }
  return EVP_sha256();
}

}  // namespace

std::size_t digestLength(DigestAlgorithm algorithm) {
  return static_cast<std::size_t>(EVP_MD_get_size(method(algorithm)));
}

std::vector<std::uint8_t> digest(DigestAlgorithm algorithm, const void* bytes, std::size_t length) {
  std::vector<std::uint8_t> out(digestLength(algorithm));
  unsigned int written = 0;
  // An empty vector or view may hand over a null pointer, so a zero length passes this valid
  // address instead; its byte is not hashed.
  static const char empty = 0;
  // EVP_Digest hashes in pieces internally, so there is no limit on the input length.
  if (EVP_Digest(length ? bytes : &empty, length, out.data(), &written, method(algorithm), nullptr) != 1) {
    return std::vector<std::uint8_t>(out.size(), 0);  // only on allocation failure inside OpenSSL
  }
  out.resize(written);
  return out;
}

std::string hexString(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (auto byte : bytes) {
    // High four bits first: 0xAF gives index 10, 'a', then index 15, 'f'.
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace platform::security
