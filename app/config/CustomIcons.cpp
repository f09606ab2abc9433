// SPDX-License-Identifier: Apache-2.0
#include "app/config/CustomIcons.h"

#include "app/config/ConfigurationCoding.h"

namespace brenvold {

// Decodes the icon records from JSON and encodes them back, handing both directions to shared
// helpers.
std::shared_ptr<EmptyStateIcons> EmptyStateIcons::decode(const platform::Json& json, std::string* error) {
  return decodedOrNull<EmptyStateIcons>(json, error);
}

platform::Json EmptyStateIcons::encode() const { return platform::writeFields(*this); }

// `error` is written only on failure, so a caller should test the returned pointer.
std::shared_ptr<CustomIcons> CustomIcons::decode(const platform::Json& json, std::string* error) {
  return decodedOrNull<CustomIcons>(json, error);
}

platform::Json CustomIcons::encode() const { return platform::writeFields(*this); }

}  // namespace brenvold
