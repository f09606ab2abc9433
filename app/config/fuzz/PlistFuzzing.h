// SPDX-License-Identifier: Apache-2.0
#pragma once

// One input as an XML property list (or anything else), and what a managed configuration made of
// the result answers. Shared by the fuzzer and by the test that replays the kept corpus.

#include <string>
#include <string_view>

#include "app/config/ManagedConfiguration.h"

namespace brenvold::fuzzing {

inline void fuzzPropertyList(std::string_view input) {
  auto list = readXmlPropertyList(input);
  if (!list) return;
  platform::UserDefaults defaults;
  defaults.setObject(*list, std::string(ManagedConfiguration::kDefaultsKey));
  if (auto configuration = ManagedConfiguration::fromDefaults(defaults)) {
    (void)configuration->serverUrl();
    (void)configuration->deviceUuid();
    (void)configuration->devicePassword();
    (void)configuration->hideDataCollectionHint();
  }
}

}  // namespace brenvold::fuzzing
