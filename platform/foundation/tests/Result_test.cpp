// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace platform {
namespace {

Result<std::unique_ptr<int>, std::string> parsed(bool good) {
  if (good) return std::make_unique<int>(7);  // a value and an error convert implicitly
  return std::string("no number");
}

TEST(ResultTest, HoldsAValueOrAnError) {
  auto good = parsed(true);
  ASSERT_TRUE(good.ok());
  auto value = std::move(good).value();  // a move-only value moves out
  EXPECT_EQ(*value, 7);

  auto bad = parsed(false);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error(), "no number");

  // Where the value and the error have one type, the factories say which side is meant.
  using Same = Result<std::string, std::string>;
  EXPECT_TRUE(Same("v").ok());
  EXPECT_FALSE(Same::failure("e").ok());
  EXPECT_EQ(Same::failure("e").error(), "e");
  EXPECT_EQ(Same::success("v").value(), "v");
}

}  // namespace
}  // namespace platform
