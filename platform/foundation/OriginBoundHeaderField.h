// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/URL.h"

namespace platform {

/// A header field that belongs to one server: it is sent only to requests whose scheme, host and
/// port equal those of `base` and whose path lies under `base`'s path (matched at a segment
/// boundary: "/api" covers "/api" and "/api/x", not "/apix"). It never follows a redirect to
/// another origin. Credentials such as a device key travel this way, never as plain fields.
struct OriginBoundHeaderField {
  std::string name;
  std::string value;
  URL base;

  /// Whether the field goes with a request to `url`. A URL with user info never matches (the
  /// "https://host@evil" trick), nor does a relative URL.
  bool appliesTo(const URL& url) const;

  friend bool operator==(const OriginBoundHeaderField&, const OriginBoundHeaderField&) = default;
};

using OriginBoundHeaderFields = std::vector<OriginBoundHeaderField>;

}  // namespace platform
