// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A built-in app of the device's operating system as the catalogue lists it. A new item has
/// empty texts and names; decoding replaces them, an absent or null key leaving no value.
struct IosSystemAppItem {
  std::optional<std::string> identifier = std::string{};
  std::optional<std::string> bundleId = std::string{};
  std::optional<std::map<std::string, std::string>> localizedNames = std::map<std::string, std::string>{};
  std::optional<std::string> iconUrl;

  /// The name in the device's language: "de_DE" on a German device when it is not empty, else
  /// "en_US" (even when empty), else an empty text. No other locale is consulted.
  std::string localizedName() const;

  friend bool operator==(const IosSystemAppItem&, const IosSystemAppItem&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("identifier", r.identifier);
    f("bundleId", r.bundleId);
    f("localizedNames", r.localizedNames);
    f("iconUrl", r.iconUrl);
  }
};

}  // namespace brenvoldkit
