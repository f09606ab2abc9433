// SPDX-License-Identifier: Apache-2.0
#include <sys/utsname.h>

#include "platform/foundation/DeviceInfo.h"

namespace platform {

// Asks the kernel through `uname` and drops the NUL padding of the fixed-size machine field.
std::string DeviceInfo::hardwareModelIdentifier() {
  struct utsname info {};
  if (::uname(&info) != 0) return {};
  std::string identifier;
  for (char c : info.machine) {
    if (c != '\0') identifier += c;
  }
  return identifier;
}

}  // namespace platform
