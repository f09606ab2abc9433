// SPDX-License-Identifier: Apache-2.0
#include "app/session/DeviceAppIndex.h"

#include <functional>

#include "platform/foundation/OptionalText.h"

namespace brenvold {

using brenvoldkit::Device;

// Answers lookups by bundle identifier from hash tables built over one device record. Each query
// first passes through indexOf, which rebuilds the tables only when it is handed another record
// pointer. The tables hold positions in the record's lists and views of its texts, so a record
// must not be changed in place once it is indexed.
std::size_t DeviceAppIndex::VersionHash::operator()(const Version& v) const {
  const std::size_t id = std::hash<std::string_view>{}(v.bundleId);
  const std::size_t version = v.version ? std::hash<std::string_view>{}(*v.version) : 0x9e3779b9u;
  return id ^ (version + 0x9e3779b97f4a7c15ULL + (id << 6) + (id >> 2));
}

void DeviceAppIndex::indexOf(const std::shared_ptr<Device>& device) {
  if (device == device_) return;
  device_ = device;
  firstInstalled_.clear();
  installedVersions_.clear();
  firstManaged_.clear();
  // Without a record the tables stay empty, so lookups find nothing and device_ is not
  // dereferenced.
  if (!device_) return;
  const auto& installed = device_->installedApps;
  firstInstalled_.reserve(installed.size());
  installedVersions_.reserve(installed.size());
  for (std::size_t at = 0; at < installed.size(); ++at) {
    const auto& app = installed[at];
    if (!app.identifier) continue;
    // try_emplace keeps the earlier entry: identifiers a, b, a at places 0, 1, 2 leave a at 0.
    firstInstalled_.try_emplace(*app.identifier, at);
    // Later duplicates do count here, so hasInstalledVersion can match a version other than the
    // one installedApp returns.
    installedVersions_.insert({*app.identifier, platform::viewOf(app.version)});
  }
  const auto& managed = device_->managedApps;
  firstManaged_.reserve(managed.size());
  for (std::size_t at = 0; at < managed.size(); ++at) {
    if (managed[at].identifier) firstManaged_.try_emplace(*managed[at].identifier, at);
  }
}

const brenvoldkit::InstalledApp* DeviceAppIndex::installedApp(const std::shared_ptr<Device>& device,
                                                              std::string_view bundleId) {
  indexOf(device);
  const auto found = firstInstalled_.find(bundleId);
  return found == firstInstalled_.end() ? nullptr : &device_->installedApps[found->second];
}

bool DeviceAppIndex::hasInstalledVersion(const std::shared_ptr<Device>& device, std::string_view bundleId,
                                         const std::optional<std::string>& version) {
  indexOf(device);
  return installedVersions_.contains({bundleId, platform::viewOf(version)});
}

const brenvoldkit::ManagedApp* DeviceAppIndex::managedApp(const std::shared_ptr<Device>& device,
                                                          std::string_view bundleId) {
  indexOf(device);
  const auto found = firstManaged_.find(bundleId);
  return found == firstManaged_.end() ? nullptr : &device_->managedApps[found->second];
}

}  // namespace brenvold
