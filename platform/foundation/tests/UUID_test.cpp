// SPDX-License-Identifier: Apache-2.0
// Identifiers drawn from a pool of random bytes that each thread refills: every one is a version 4
// identifier and none comes twice, across refills and threads.

#include "platform/foundation/UUID.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(UUIDTest, IdentifiersAreVersionFourAndNoneComesTwiceAcrossRefillsAndThreads) {
  // Many pools' worth on each thread.
  constexpr int kPerThread = 2000;
  std::vector<std::vector<std::string>> drawn(4);
  std::vector<std::thread> threads;
  threads.reserve(drawn.size());
  for (auto& list : drawn) {
    threads.emplace_back([&list] {
      for (int i = 0; i < kPerThread; ++i) list.push_back(UUID().uuidString());
    });
  }
  for (auto& thread : threads) thread.join();

  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (const auto& list : drawn) {
    for (const auto& text : list) {
      ASSERT_TRUE(std::regex_match(text, form)) << text;
      EXPECT_TRUE(seen.insert(text).second) << text << " came twice";
    }
  }
}

}  // namespace
}  // namespace platform
