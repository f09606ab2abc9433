// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "kit/devices/AppVersionModelProtocol.h"

namespace brenvold {

/// A catalogue app version as the session state sees it: the kit's view plus what the catalogue's
/// version model answers besides. A version that is only an `AppVersionModelProtocol` has no
/// type and no bundle version and ignores `postActionTypeChanged`.
class CatalogueVersion : public brenvoldkit::AppVersionModelProtocol {
 public:
  /// "NATIVE", "PUBLIC" or "WEBCLIP".
  virtual std::optional<std::string> type() const { return std::nullopt; }
  virtual std::optional<std::string> bundleVersion() const { return std::nullopt; }
  /// Recomputes the version's actions and tells the screens.
  virtual void postActionTypeChanged() {}
};

/// `type()` of a version that is a CatalogueVersion; none for any other.
inline std::optional<std::string> catalogueType(const brenvoldkit::AppVersionModelProtocol& version) {
  const auto* catalogue = dynamic_cast<const CatalogueVersion*>(&version);
  return catalogue ? catalogue->type() : std::nullopt;
}

}  // namespace brenvold
