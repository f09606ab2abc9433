// SPDX-License-Identifier: Apache-2.0
// The SMB check program's request and answer as they cross between the processes: any bytes in a
// field, and nothing but a whole message taken (a program killed while it wrote gives none).
#include "app/files/smbcheck/SMBCheckMessages.h"

#include "app/files/smbcheck/SMBError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace brenvold {
namespace {

TEST(SMBCheckMessages, FieldsKeepAnyBytes) {
  const SMBCheckRequest request{"smb://[::1]:4450/share", "", std::string("p:4:\0x\n", 7)};
  const auto decoded = SMBCheckRequest::decode(request.encoded());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->url, request.url);
  EXPECT_EQ(decoded->user, "");
  EXPECT_EQ(decoded->password, request.password);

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
  EXPECT_FALSE(SMBCheckRequest::decode("1:a1:b")) << "a request has three fields";
}

}  // namespace
}  // namespace brenvold
