// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

namespace brenvold {

/// Read-only view of the configuration dictionary that device management hands the application,
/// one exact-type accessor per known key. The dictionary holds the device key ("devicePassword"):
/// it is never logged. Made on demand and not cached, so a changed configuration is seen at once.
class ManagedConfiguration {
 public:
  using Dictionary = platform::PropertyList::Dictionary;

  /// The user-defaults key under which device management places the dictionary.
  static constexpr std::string_view kDefaultsKey = "com.apple.configuration.managed";

  /// None when the store holds no dictionary under kDefaultsKey (an empty dictionary gives one).
  static std::shared_ptr<ManagedConfiguration> fromDefaults(const platform::UserDefaults& defaults);
  /// The "Configuration" dictionary inside the "Command" dictionary of an XML property-list file;
  /// a configuration over an empty dictionary when any of that cannot be read.
  static std::shared_ptr<ManagedConfiguration> fromPlistWithPath(const std::filesystem::path& path);

  const Dictionary& dict() const { return dict_; }

  /// Each value only when it has exactly the expected type (a text; a flag), else absent / false.
  std::optional<std::string> serverUrl() const { return text("serverUrl"); }
  std::optional<std::string> deviceUuid() const { return text("deviceUuid"); }
  std::optional<std::string> devicePassword() const { return text("devicePassword"); }
  bool hideDataCollectionHint() const;

 private:
  explicit ManagedConfiguration(Dictionary dict) : dict_(std::move(dict)) {}
  std::optional<std::string> text(const std::string& key) const;

  const Dictionary dict_;
};

/// Reads an XML property-list text (dict, array, string, integer, real, true, false, date, data)
/// with libplist. None when the text is longer than 256 KiB, is not a property list, nests deeper
/// than 64 levels or holds an integer beyond 64 signed bits; never throws. libplist reads a
/// malformed number, date or data as 0, the start of 1970 or no bytes.
std::optional<platform::PropertyList> readXmlPropertyList(std::string_view text);

}  // namespace brenvold
