// SPDX-License-Identifier: Apache-2.0
#include "platform/security/Base64.h"

#include <openssl/evp.h>

namespace platform::security {
namespace {

// Converts bytes to padded Base64 text and back through OpenSSL's block functions, checking the
// text's characters before it is decoded so that whitespace or a stray '=' is refused.
bool inAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string base64Encode(const void* bytes, std::size_t length) {
  // EVP_EncodeBlock takes an int length: encode in whole groups of 3 bytes below that limit.
  constexpr std::size_t kChunk = std::size_t{3} << 28;
  const auto* in = static_cast<const unsigned char*>(bytes);
  std::string text;
  text.reserve(4 * ((length + 2) / 3));
  while (length > 0) {
    std::size_t n = length < kChunk ? length : kChunk;
    // EVP_EncodeBlock also writes a terminating NUL, which its result does not count: 5 bytes need
    // 4 * 2 + 1 = 9.
    std::string piece(4 * ((n + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(piece.data()), in, static_cast<int>(n));
    text.append(piece.data(), static_cast<std::size_t>(written));
    in += n;
    length -= n;
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0 || text.size() > (std::size_t{1} << 30)) return std::nullopt;
  // Handled here because back() below needs at least one character.
  if (text.empty()) return std::vector<std::uint8_t>{};
  std::size_t padding = 0;
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // In "TQ==" the padding is 2, so T and Q are checked; a third '=' would fall in this range and
  // fail.
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    if (!inAlphabet(text[i])) return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
  int written =
      EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (written < 0) return std::nullopt;
  // The decoder counts padding as zero bytes: "TQ==" gives 3, and taking off 2 leaves the 1 real
  // byte.
  bytes.resize(static_cast<std::size_t>(written) - padding);
  return bytes;
}

}  // namespace platform::security
