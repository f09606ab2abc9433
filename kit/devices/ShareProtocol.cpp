// SPDX-License-Identifier: Apache-2.0
#include "kit/devices/ShareProtocol.h"

#include <algorithm>
#include <cctype>

namespace brenvoldkit {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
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
  if (protocol == ShareProtocol::webDAV) return {"http://"};
  return {};
}

std::vector<std::string_view> protocolPrefixes(ShareProtocol protocol) {
  std::vector<std::string_view> prefixes{defaultProtocolPrefix(protocol)};
  auto others = otherProtocolPrefixes(protocol);
  prefixes.insert(prefixes.end(), others.begin(), others.end());
  return prefixes;
}

std::string addProtocolPrefixIfMissing(ShareProtocol protocol, std::string_view address) {
  for (auto prefix : protocolPrefixes(protocol)) {
    if (address.starts_with(prefix)) return std::string(address);
  }
  std::string prefixed(defaultProtocolPrefix(protocol));
  prefixed += address;
  return prefixed;
}

}  // namespace brenvoldkit
