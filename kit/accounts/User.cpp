// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/User.h"

namespace brenvoldkit {

std::string User::fullName() const {
  // A present but empty part still counts: "" and "Doe" give " Doe".
  if (givenName && surname) return *givenName + " " + *surname;
  return name.value_or(std::string{});
}

}  // namespace brenvoldkit
