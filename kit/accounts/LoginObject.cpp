// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/LoginObject.h"

#include "kit/core/BrenvoldApi.h"

namespace brenvoldkit {

// Hands the record to the general BrenvoldApi conversion; a password that is set is part of the
// result.
std::optional<platform::Json> LoginObject::loginObjectDictionary() const {
  return BrenvoldApi::dictionaryRepresentation(*this);
}

}  // namespace brenvoldkit
