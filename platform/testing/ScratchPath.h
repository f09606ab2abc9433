// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace platform::testing {

/// A path in the system's temporary folder for the running test: `prefix`, the process and the
/// test's name. A parameterised test's name holds "/" and its index; here "_" stands for it, so
/// that the path names one entry, which the test can remove whole.
inline std::filesystem::path scratchPath(const std::string& prefix) {
  std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(test.begin(), test.end(), '/', '_');
  return std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + test);
}

}  // namespace platform::testing
