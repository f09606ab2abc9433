// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "kit/devices/Device.h"

namespace brenvold {

/// A device record's installed and managed apps by bundle identifier, so that every version of
/// the catalogue finds its app on the device in constant time. Made again whenever it is asked
/// about another record than the one it was made of; it keeps that record alive.
class DeviceAppIndex {
 public:
  /// The first installed app with that bundle identifier, as a walk of the list finds it.
  const brenvoldkit::InstalledApp* installedApp(const std::shared_ptr<brenvoldkit::Device>& device,
                                                std::string_view bundleId);
  /// Whether an installed app has that bundle identifier and that version (both absent match).
  bool hasInstalledVersion(const std::shared_ptr<brenvoldkit::Device>& device, std::string_view bundleId,
                           const std::optional<std::string>& version);
  /// The first managed app with that bundle identifier.
  const brenvoldkit::ManagedApp* managedApp(const std::shared_ptr<brenvoldkit::Device>& device,
                                            std::string_view bundleId);

 private:
  struct Version {
    std::string_view bundleId;
    std::optional<std::string_view> version;
    bool operator==(const Version&) const = default;
  };
  struct VersionHash {
    std::size_t operator()(const Version& v) const;
  };

  void indexOf(const std::shared_ptr<brenvoldkit::Device>& device);

  std::shared_ptr<brenvoldkit::Device> device_;
  // The views read the record's own texts.
  std::unordered_map<std::string_view, std::size_t> firstInstalled_;
  std::unordered_set<Version, VersionHash> installedVersions_;
  std::unordered_map<std::string_view, std::size_t> firstManaged_;
};

}  // namespace brenvold
