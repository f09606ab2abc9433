// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/accounts/SettingsType.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A typed settings record of an organisation. Its kind is a constant of the record class and is
/// neither stored nor written.
struct Settings {
  std::optional<std::string> uuid;
  std::optional<std::string> organizationUuid;

  virtual ~Settings() = default;
  virtual SettingsType type() const = 0;
  virtual platform::Json toJson() const = 0;

 protected:
  Settings() = default;
  Settings(const Settings&) = default;
  Settings& operator=(const Settings&) = default;
  friend bool operator==(const Settings&, const Settings&) = default;
};

using SettingsDecoder = platform::DecodeResult<std::shared_ptr<Settings>> (*)(const platform::Json&,
                                                                              const std::string&);

/// The decoder of the record kind that belongs to `type`; nullptr for `unknown`.
SettingsDecoder settingsMetatype(SettingsType type);

}  // namespace brenvoldkit
