// SPDX-License-Identifier: Apache-2.0
#include "app/config/SingleSignOnConfiguration.h"

#include "app/config/ConfigurationCoding.h"

namespace brenvold {

// Converts the sign-on type and configuration to and from text and JSON, driven by the case table
// and field list of the header. A type for which the table yields no text is written as "unknown".
std::string_view textOf(SingleSignOnType type) {
  auto text = platform::rawValue(type);
  return text.empty() ? platform::rawValue(SingleSignOnType::unknown) : text;
}

// Unlike decoding, an unlisted text gives none here, not the table's fallback.
std::optional<SingleSignOnType> singleSignOnTypeFromText(std::string_view text) {
  return platform::enumFromRawValue<SingleSignOnType>(text);
}

std::shared_ptr<SingleSignOnConfiguration> SingleSignOnConfiguration::decode(const platform::Json& json,
                                                                             std::string* error) {
  return decodedOrNull<SingleSignOnConfiguration>(json, error);
}

platform::Json SingleSignOnConfiguration::encode() const { return platform::writeFields(*this); }

}  // namespace brenvold
