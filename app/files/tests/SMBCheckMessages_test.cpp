// SPDX-License-Identifier: Apache-2.0
// The SMB check program's request and answer as they cross between the processes: any bytes in a
// field, and nothing but a whole message taken (a program killed while it wrote gives none).
#include "app/files/smbcheck/SMBCheckMessages.h"

#include "app/files/smbcheck/SMBError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace brenvold {
namespace {

TEST(SMBCheckMessages, FieldsKeepAnyBytes) {
  const SMBCheckRequest request{"smb://[::1]:4450/share", "", std::string("p:4:\0x\n", 7), 1500};
  const auto decoded = SMBCheckRequest::decode(request.encoded());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->url, request.url);
  EXPECT_EQ(decoded->user, "");
  EXPECT_EQ(decoded->password, request.password);
  EXPECT_EQ(decoded->timeoutMilliseconds, 1500u);
  EXPECT_EQ(SMBCheckRequest::decode(SMBCheckRequest{"smb://h/s", "u", "p"}.encoded())->timeoutMilliseconds,
            SMBCheckRequest::kDefaultTimeoutMilliseconds);

  const SMBCheckAnswer refused{SMBCheckAnswer::Outcome::notOpened, std::make_shared<SMBError>(-2, "Name: or service")};
  const auto answer = SMBCheckAnswer::decode(refused.encoded());
  ASSERT_TRUE(answer && answer->error);
  EXPECT_EQ(answer->outcome, SMBCheckAnswer::Outcome::notOpened);
  EXPECT_EQ(answer->error->domain(), "SMB");
  EXPECT_EQ(answer->error->code(), -2);
  EXPECT_EQ(answer->error->localizedDescription(), "Name: or service");

  const auto opened = SMBCheckAnswer::decode(SMBCheckAnswer{}.encoded());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->outcome, SMBCheckAnswer::Outcome::opened);
  EXPECT_FALSE(opened->error);
}

TEST(SMBCheckMessages, OnlyAWholeMessageIsTaken) {
  const auto whole =
      SMBCheckAnswer{SMBCheckAnswer::Outcome::notOpened, std::make_shared<SMBError>(13, "Permission denied")}.encoded();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(SMBCheckAnswer::decode(whole.substr(0, size))) << "cut at " << size;
  }
  for (const std::string wrong : {"6:opened0:", "7:unknown0:0:", "10:not-opened1:x4:text",
                                  "6:opened0:0:0:", "6:opened0:0", "-1:", "06:opened0:0:+", "99999999999999999999:"}) {
    EXPECT_FALSE(SMBCheckAnswer::decode(wrong)) << wrong;
  }
  EXPECT_FALSE(SMBCheckRequest::decode("1:a1:b1:c")) << "a request has four fields";
  // A timeout is a number of milliseconds, at least 1: a check never waits without one.
  for (const std::string timeout : {"1:0", "0:", "2:-1", "2:01", "3:1.5", "10:4294967296", "1:x"}) {
    EXPECT_FALSE(SMBCheckRequest::decode("1:a1:b1:c" + timeout)) << timeout;
  }
}

TEST(SMBCheckMessages, RequestsOneAfterAnotherAreTakenOneAtATime) {
  const SMBCheckRequest first{"smb://h/a", "u", "p:1:"};
  const SMBCheckRequest second{"smb://h/b", "", std::string(12, '9')};
  const std::string stream = first.encoded() + second.encoded();
  const auto firstSize = first.encoded().size();
  // Each part of the first request waits for more; once whole, it is taken alone.
  for (std::size_t size = 0; size < firstSize; ++size) {
    EXPECT_EQ(SMBCheckRequest::sizeAtStart(stream.substr(0, size)), 0u) << "cut at " << size;
  }
  for (std::size_t size = firstSize; size <= stream.size(); ++size) {
    EXPECT_EQ(SMBCheckRequest::sizeAtStart(stream.substr(0, size)), firstSize) << "cut at " << size;
  }
  const auto rest = std::string_view(stream).substr(firstSize);
  EXPECT_EQ(SMBCheckRequest::sizeAtStart(rest), rest.size());
  ASSERT_TRUE(SMBCheckRequest::decode(rest));
  EXPECT_EQ(SMBCheckRequest::decode(rest)->password, second.password);

  const auto answer = SMBCheckAnswer{}.encoded();
  EXPECT_EQ(SMBCheckAnswer::sizeAtStart(answer + answer), answer.size());
  // What can never become a message is told at once: the reader does not wait for more.
  for (const std::string wrong : {":", "x", "6:opened:", "-1:", "1234567890:"}) {
    EXPECT_FALSE(SMBCheckAnswer::sizeAtStart(wrong)) << wrong;
    EXPECT_FALSE(SMBCheckRequest::sizeAtStart(wrong)) << wrong;
  }
}

}  // namespace
}  // namespace brenvold
