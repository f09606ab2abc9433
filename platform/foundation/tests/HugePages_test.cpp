// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HugePages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace platform {
namespace {

// The kernel's flags of the mapping that holds `address` ("hg": advised for huge pages).
[[maybe_unused]] std::string mappingFlags(std::uintptr_t address) {
  std::ifstream maps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    if (std::istringstream range(line); range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= address && address < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line;
    }
  }
  return {};
}

TEST(HugePages, TheHeapGrowsByTheRangeWhichIsAdvisedAndLaterBlocksComeFromIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  EXPECT_FALSE(reserveHeapOnHugePages(std::size_t{8} << 20)) << "a sanitizer's allocator has no such heap";
#else
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  ASSERT_TRUE(reserveHeapOnHugePages(std::size_t{8} << 20));
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  EXPECT_GT(after - before, std::size_t{7} << 20);  // less what the release of its probe trimmed
  const std::uintptr_t middle = (before + after) / 2;
  EXPECT_NE(mappingFlags(middle).find(" hg"), std::string::npos) << mappingFlags(middle);

  // Small blocks made now are served from the grown range without moving the break again.
  std::unique_ptr<char[]> blocks[64];
  for (auto& block : blocks) block = std::make_unique<char[]>(1000);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sbrk(0)), after);
  for (auto& block : blocks) {
    const auto at = reinterpret_cast<std::uintptr_t>(block.get());
    EXPECT_TRUE(at < after) << "a block above the break";
  }
#endif
}

}  // namespace
}  // namespace platform
