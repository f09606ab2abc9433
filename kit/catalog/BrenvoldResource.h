// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "kit/catalog/Boxed.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A file that the server stores for the catalogue: a version's icon or a screenshot. Every key
/// is optional (absent or null: no value) and written only when present.
struct BrenvoldResource {
  std::optional<std::string> name;
  std::optional<std::string> contentType;
  std::optional<std::int64_t> size;
  std::optional<std::int64_t> modificationDate;
  std::optional<std::int64_t> downloadCount;
  Boxed<std::map<std::string, std::string>> properties;  ///< rarely sent: on the heap, not inline
  std::optional<std::string> hashcode;
  std::optional<std::string> link;
  std::optional<std::string> uuid;

  friend bool operator==(const BrenvoldResource&, const BrenvoldResource&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("contentType", r.contentType);
    f("size", r.size);
    f("modificationDate", r.modificationDate);
    f("downloadCount", r.downloadCount);
    f("properties", r.properties);
    f("hashcode", r.hashcode);
    f("link", r.link);
    f("uuid", r.uuid);
  }
};

}  // namespace brenvoldkit
