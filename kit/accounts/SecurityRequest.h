// SPDX-License-Identifier: Apache-2.0
#pragma once

// Shared pieces of the account facades that address paths of their own on the server (logout,
// current authorization, groups, user-group lookup) instead of the generic verbs. Those facades
// answer with an optional record or a plain list and report every failure as no value or an
// empty list (valueOrEmpty of AnswerOutcome.h).

#include <memory>
#include <optional>
#include <string_view>

#include "kit/core/BrenvoldApiDependencies.h"
#include "kit/core/ResponseDecoding.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/URLComponents.h"

namespace brenvoldkit::security_request {

/// The request's server URL with `path` appended unchanged, parsed strictly; no value without a
/// server URL or when the text does not parse.
std::optional<platform::URLComponents> serverComponents(const RequestDependencies& dependencies, std::string_view path);

/// A record read from a whole body; nullptr for no body, JSON null, or anything that does not
/// decode as T (a body whose tree would cost more than its size allows included).
template <class T>
std::shared_ptr<T> decodeOptionalRecord(Body body) {
  if (!body) return nullptr;
  auto parsed = platform::parseJson(*body, {.allowFragments = true});
  if (!parsed || parsed.value().is_null()) return nullptr;
  auto record = platform::decodeJson<T>(parsed.value());
  if (!record) return nullptr;
  return std::make_shared<T>(std::move(record).value());
}

}  // namespace brenvoldkit::security_request
