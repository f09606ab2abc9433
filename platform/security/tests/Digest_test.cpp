// SPDX-License-Identifier: Apache-2.0
#include "platform/security/Digest.h"

#include <gtest/gtest.h>

#include "platform/security/Base64.h"

namespace platform::security {
namespace {

// Checks digests and Base64 against fixed expected values. One loop takes every row of a table
// through digest, digestLength and hexString, where a row gives the algorithm, the input and the
// expected lower-case hex. The Base64 test goes both ways between bytes and text, then hands the
// decoder a list of malformed texts that it must refuse.
struct DigestVector {
  DigestAlgorithm algorithm;
  std::string input;
  std::string hex;
};

TEST(DigestTest, KnownVectors) {
  // At 64 bytes a block this is exactly 15625 SHA-1 blocks, so the padding falls into a block of
  // its own.
  const std::string million(1000000, 'a');
  const DigestVector vectors[] = {
      {DigestAlgorithm::md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {DigestAlgorithm::md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {DigestAlgorithm::sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {DigestAlgorithm::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {DigestAlgorithm::sha1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {DigestAlgorithm::sha224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {DigestAlgorithm::sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {DigestAlgorithm::sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {DigestAlgorithm::sha384, "abc",
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {DigestAlgorithm::sha512, "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
       "454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const auto& v : vectors) {
    auto d = digest(v.algorithm, v.input);
    EXPECT_EQ(d.size(), digestLength(v.algorithm));
    EXPECT_EQ(hexString(d), v.hex) << "input of " << v.input.size() << " bytes";
  }
}

TEST(Base64Test, EncodesAndDecodesStrictly) {
  EXPECT_EQ(base64Encode(std::string_view("")), "");
  EXPECT_EQ(base64Encode(std::string_view("a")), "YQ==");
  EXPECT_EQ(base64Encode(std::string_view("ab")), "YWI=");
  EXPECT_EQ(base64Encode(std::string_view("abc")), "YWJj");
  // These bytes split into the six-bit values 62, 63 and 60, which reach the two symbols that
  // differ in the URL alphabet.
  EXPECT_EQ(base64Encode(std::vector<std::uint8_t>{0xFB, 0xFF}), "+/8=");

  auto decoded = base64Decode("YWI=");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::string(decoded->begin(), decoded->end()), "ab");
  EXPECT_EQ(base64Decode("+/8="), (std::vector<std::uint8_t>{0xFB, 0xFF}));
  EXPECT_EQ(base64Decode(""), std::vector<std::uint8_t>{});
  // The texts with a space or a line break are four characters long, so a check of the length
  // alone would let them pass.
  for (const char* bad : {"YWI", "-_8=", "YW I", "YQ=a", "Y===", "=YWJ", "YW\nJ"}) {
    EXPECT_FALSE(base64Decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace platform::security
