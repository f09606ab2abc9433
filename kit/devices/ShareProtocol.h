// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Protocol of a network file share. There is no catch-all case: decoding accepts exactly "SMB"
/// and "WEBDAV" and fails on anything else.
enum class ShareProtocol { smb, webDAV };

/// Every case, in order.
inline constexpr std::array<ShareProtocol, 2> kAllShareProtocols{ShareProtocol::smb, ShareProtocol::webDAV};

/// The case whose raw text equals `text` ignoring case ("webdav" gives `webDAV`); no value for
/// any other text, blanks around it included.
std::optional<ShareProtocol> shareProtocolFromString(std::string_view text);

/// Position of the case among all cases.
int index(ShareProtocol protocol);
/// "smb://" or "https://".
std::string_view defaultProtocolPrefix(ShareProtocol protocol);
/// Further prefixes that address a share of this protocol: none, or "http://".
std::vector<std::string_view> otherProtocolPrefixes(ShareProtocol protocol);
/// The default prefix followed by the other prefixes.
std::vector<std::string_view> protocolPrefixes(ShareProtocol protocol);
/// `address` unchanged when it starts with one of the protocol's prefixes (case-sensitive),
/// else the default prefix followed by `address`.
std::string addProtocolPrefixIfMissing(ShareProtocol protocol, std::string_view address);

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::ShareProtocol> {
  using E = brenvoldkit::ShareProtocol;
  static constexpr std::array cases{
      std::pair{E::smb, std::string_view{"SMB"}},
      std::pair{E::webDAV, std::string_view{"WEBDAV"}},
  };
};
