// SPDX-License-Identifier: Apache-2.0
#include "kit/devices/ShareProtocol.h"

#include <algorithm>
#include <array>
#include <span>

namespace brenvoldkit {

namespace {

/// The prefixes a protocol's addresses may also begin with, beside its default one.
std::span<const std::string_view> othersOf(ShareProtocol protocol) {
  static constexpr std::array<std::string_view, 1> webDAV{"http://"};
  if (protocol == ShareProtocol::webDAV) return webDAV;
  return {};
}

/// The names are ASCII: a letter beyond it matches none of them, in any case.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::optional<ShareProtocol> shareProtocolFromString(std::string_view text) {
  for (auto protocol : kAllShareProtocols) {
    if (equalsIgnoringCase(platform::rawValue(protocol), text)) return protocol;
  }
  return std::nullopt;
}

int index(ShareProtocol protocol) {
  return static_cast<int>(std::find(kAllShareProtocols.begin(), kAllShareProtocols.end(), protocol) -
                          kAllShareProtocols.begin());
}

std::string_view defaultProtocolPrefix(ShareProtocol protocol) {
  return protocol == ShareProtocol::smb ? "smb://" : "https://";
}

std::vector<std::string_view> otherProtocolPrefixes(ShareProtocol protocol) {
  const auto others = othersOf(protocol);
  return {others.begin(), others.end()};
}

std::vector<std::string_view> protocolPrefixes(ShareProtocol protocol) {
  std::vector<std::string_view> prefixes{defaultProtocolPrefix(protocol)};
  const auto others = othersOf(protocol);
  prefixes.insert(prefixes.end(), others.begin(), others.end());
  return prefixes;
}

std::string addProtocolPrefixIfMissing(ShareProtocol protocol, std::string_view address) {
  // Looked at without a list made of them: a long share list asks this of every address.
  const bool prefixed =
      address.starts_with(defaultProtocolPrefix(protocol)) ||
      std::ranges::any_of(othersOf(protocol), [&](std::string_view other) { return address.starts_with(other); });
  if (prefixed) return std::string(address);
  std::string with(defaultProtocolPrefix(protocol));
  with += address;
  return with;
}

}  // namespace brenvoldkit
