// SPDX-License-Identifier: Apache-2.0
// The user's end stops what is registered at that moment: a stop that another stop dropped does
// not run, one registered by a stop runs at once, and each runs once.
#include "app/support/UserLifetime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brenvold {
namespace {

TEST(UserLifetimeTest, TheEndRunsTheStopsRegisteredThenInOrderAndNoneThatAnotherStopDropped) {
  auto lifetime = UserLifetime::make();
  const auto token = lifetime->token();
  std::vector<std::string> ran;
  std::optional<UserLifetime::Registration> second;
  std::optional<UserLifetime::Registration> third;
  UserLifetime::Registration late;
  // The first stop ends work that the second stop belonged to: its registration goes with it.
  auto first = token.stopOnEnd([&] {
    ran.emplace_back("first");
    second.reset();
  });
  second = token.stopOnEnd([&] { ran.emplace_back("second"); });
  // The third starts work for the user as it stops, which is stopped at once.
  third = token.stopOnEnd([&] {
    ran.emplace_back("third");
    late = token.stopOnEnd([&] { ran.emplace_back("late"); });
    ran.emplace_back("third done");
  });
  auto dropped = token.stopOnEnd([&] { ran.emplace_back("dropped before the end"); });
  dropped.reset();

  EXPECT_TRUE(token.current());
  lifetime->end();
  EXPECT_FALSE(token.current());
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "third", "late", "third done"}));

  lifetime->end();
  third.reset();
  EXPECT_EQ(ran.size(), 4u) << "a stop runs once";
}

TEST(UserLifetimeTest, AStopMayLetGoOfTheLastOwnerOfTheLifetime) {
  auto lifetime = UserLifetime::make();
  std::weak_ptr<UserLifetime> watched = lifetime;
  bool later = false;
  auto* ending = lifetime.get();
  // The owner is gone once the first stop has run; the second still runs.
  auto first = lifetime->token().stopOnEnd([&] { lifetime.reset(); });
  auto second = lifetime->token().stopOnEnd([&] { later = true; });
  ending->end();
  EXPECT_TRUE(later);
  first = {};
  second = {};
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace brenvold
