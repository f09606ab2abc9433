// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// One stored binary of a version, in the server's format. `creationDate` is the server's
/// integer timestamp, not a date text.
struct VersionBinary {
  // The JSON texts of these cases stand in the table below the struct; a new case needs its entry
  // there.
  enum class VersionBinaryType { originalUpload, replacedBySigning, publishedAppleAppStore, unknown };

  std::optional<std::string> createdBy;
  std::optional<std::int64_t> creationDate;
  // No value and `unknown` are different states and compare unequal.
  std::optional<VersionBinaryType> binaryType;
  std::optional<std::string> resourceUuid;

  friend bool operator==(const VersionBinary&, const VersionBinary&) = default;

  // `Self` is deduced, so one list of keys serves both const and mutable records.
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("createdBy", r.createdBy);
    f("creationDate", r.creationDate);
    f("binaryType", r.binaryType);
    f("resourceUuid", r.resourceUuid);
  }
};

}  // namespace brenvoldkit

// Stands outside brenvoldkit because a template can be specialized only in a namespace that
// encloses it.
template <>
struct platform::RawEnumTable<brenvoldkit::VersionBinary::VersionBinaryType> {
  using E = brenvoldkit::VersionBinary::VersionBinaryType;
  static constexpr std::array cases{
      std::pair{E::originalUpload, std::string_view{"ORIGINAL_UPLOAD"}},
      std::pair{E::replacedBySigning, std::string_view{"REPLACED_BY_SIGNING"}},
      std::pair{E::publishedAppleAppStore, std::string_view{"PUBLISHED_APPLE_APP_STORE"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  // The fallback is also listed in the table, so it has a text of its own, "unknown".
  static constexpr E fallback = E::unknown;
};
