// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace platform::testing {

/// A variable that scripts/with-services.sh sets for the services it starts (the file-share
/// servers); the test fails, saying why, when it is not there.
inline std::string serviceVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    ADD_FAILURE() << name << " is not set: the test services are not running. Run the tests through "
                  << "scripts/with-services.sh (scripts/test.sh does).";
    return "";
  }
  return value;
}

}  // namespace platform::testing
