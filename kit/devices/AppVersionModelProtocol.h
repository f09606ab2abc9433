// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

namespace brenvoldkit {

/// A read-only view of one version of a catalogue app, implemented by the application's catalogue
/// model. The kit asks for a value each time it needs one and never keeps the answers.
class AppVersionModelProtocol {
 public:
  virtual ~AppVersionModelProtocol() = default;

  /// Uuid of the catalogue app the version belongs to.
  virtual std::optional<std::string> appUuid() const = 0;
  /// Uuid of the version.
  virtual std::optional<std::string> uuid() const = 0;
  /// Bundle identifier of the app.
  virtual std::optional<std::string> bundleId() const = 0;
  /// Version text of the version.
  virtual std::optional<std::string> version() const = 0;
};

/// Whether a device's app record with bundle identifier `identifier` is the app of `version`.
/// Both identifiers must be present and equal: two records that carry no identifier are not
/// known to be the same app (a web link has none).
bool isSameAppIdentifier(const std::optional<std::string>& identifier, const AppVersionModelProtocol& version);

/// Two optional texts match when both are absent or both are present and equal.
bool optionalTextsMatch(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace brenvoldkit
