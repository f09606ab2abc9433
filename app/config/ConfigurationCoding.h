// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvold {

/// The configuration records' decoding: a new record, or nullptr with the failing field's path
/// and the reason in `error`.
template <class T>
std::shared_ptr<T> decodedOrNull(const platform::Json& json, std::string* error) {
  auto decoded = platform::decodeJson<std::shared_ptr<T>>(json);
  if (decoded.ok()) return std::move(decoded).value();
  if (error) *error = decoded.error().description();
  return nullptr;
}

}  // namespace brenvold
