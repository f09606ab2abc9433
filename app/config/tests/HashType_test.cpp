// SPDX-License-Identifier: Apache-2.0
#include "app/config/HashType.h"

#include <gtest/gtest.h>

#include "app/config/Logger.h"

namespace brenvold {
namespace {

// Checks the digest helpers against the well-known results for "abc", then the text-only and
// key-header variants built on them, and finally the shared logger. Expected values are either
// fixed digests or digests of input assembled by hand, so the helpers are compared with each other
// only after the fixed values have been tested.
Data bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(HashTypeTest, DigestLengthsAndTextForms) {
  const std::tuple<HashType, std::size_t, std::string> cases[] = {
      {HashType::md5, 16, "900150983cd24fb0d6963f7d28e17f72"},
      {HashType::sha1, 20, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {HashType::sha224, 28, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {HashType::sha256, 32, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {HashType::sha384, 48,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {HashType::sha512, 64,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
       "454d4423643ce80e2a9ac94fa54ca49f"},
  };
  // Raw length and hex text are checked separately, since each byte gives two digits: 16 bytes for
  // MD5, 32 digits. Byte and text input must agree.
  for (const auto& [type, length, hex] : cases) {
    EXPECT_EQ(digest(bytes("abc"), type).size(), length);
    EXPECT_EQ(hashed(bytes("abc"), type, HashOutputType::hex), hex);
    EXPECT_EQ(hashed(std::string_view("abc"), type, HashOutputType::hex), hex);
  }
  // Base64 pads to groups of three bytes: 16 bytes end in "==", 20 bytes in "=".
  EXPECT_EQ(hashed(bytes("abc"), HashType::md5, HashOutputType::base64), "kAFQmDzST7DWlj99KOF/cg==");
  EXPECT_EQ(hashed(bytes("abc"), HashType::sha1, HashOutputType::base64), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
}

TEST(HashTypeTest, Sha1OfTextsAndHexOfBytes) {
  EXPECT_EQ(sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha1("Datenschutz ist uns wichtig.")->size(), 40u);
  // C3 opens a two-byte sequence, but 28 is no continuation byte, so there is no digest.
  EXPECT_EQ(sha1("\xC3\x28"), std::nullopt) << "not UTF-8";
  EXPECT_EQ(hexEncodedString({}), "");
  EXPECT_EQ(hexEncodedString({0x00, 0x0F, 0xA0, 0xFF}), "000fa0ff");
}

// An empty key leaves just the 24 header bytes to hash. With one key byte the expected input is
// header first, key second; the reverse order would give another digest.
TEST(HashTypeTest, RsaKeyHeaderIsHashedInFront) {
  const Data header{0x30, 0x82, 0x01, 0x22, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
                    0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00, 0x03, 0x82, 0x01, 0x0f, 0x00};
  EXPECT_EQ(hashedWithRsa2048KeyHeader({}, HashType::sha256, HashOutputType::hex),
            hashed(header, HashType::sha256, HashOutputType::hex));
  Data key = header;
  key.push_back(0x42);
  EXPECT_EQ(hashedWithRsa2048KeyHeader({0x42}, HashType::sha1, HashOutputType::base64),
            hashed(key, HashType::sha1, HashOutputType::base64));
}

TEST(LoggerTest, OneSharedLoggerTakesAnyError) {
  EXPECT_EQ(&Logger::shared(), &Logger::shared());
  // An exception and a plain integer both have to be accepted; the calls only need to return.
  Logger::shared().log(std::runtime_error("page failed"));
  Logger::shared().log(42);
}

}  // namespace
}  // namespace brenvold
