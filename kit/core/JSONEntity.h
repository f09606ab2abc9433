// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A record that writes and reads its JSON object by hand. Implementations also provide
///   static std::shared_ptr<Self> init(const platform::Json& json);  // nullptr: no record
class JSONEntity {
 public:
  virtual ~JSONEntity() = default;

  /// The record's JSON object; entries without value are null.
  virtual platform::Json jsonDictionary() const = 0;

  /// Compact JSON of `jsonDictionary()`; no value when it is not a valid JSON object.
  std::optional<std::string> jsonRepresentation() const;
  /// The same, pretty-printed.
  std::optional<std::string> jsonHumanReadableRepresentation() const;
};

}  // namespace brenvoldkit
