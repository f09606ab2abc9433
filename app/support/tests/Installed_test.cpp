// SPDX-License-Identifier: Apache-2.0
#include "app/support/Installed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace brenvold {
namespace {

TEST(InstalledTest, ScopesNestAndEachEndsWhatWasInstalledInIt) {
  Installed<std::shared_ptr<std::string>> slot;
  slot.set(std::make_shared<std::string>("process"));
  std::weak_ptr<std::string> outer, inner;
  {
    Installed<std::shared_ptr<std::string>>::Scope run(slot);
    EXPECT_EQ(slot.get(), nullptr);  // a scope starts empty by default
    outer = slot.getOrMake([] { return std::make_shared<std::string>("made in the run"); });
    {
      Installed<std::shared_ptr<std::string>>::Scope test(slot, std::make_shared<std::string>("a test's"));
      inner = slot.get();
      EXPECT_EQ(*slot.get(), "a test's");
    }
    EXPECT_TRUE(inner.expired());
    EXPECT_EQ(*slot.get(), "made in the run");
    // Replaced within the scope: the replacement, not the first, ends with it.
    slot.set(std::make_shared<std::string>("replaced"));
    EXPECT_TRUE(outer.expired());
    outer = slot.get();
  }
  EXPECT_TRUE(outer.expired());
  EXPECT_EQ(*slot.get(), "process");
}

}  // namespace
}  // namespace brenvold
