// SPDX-License-Identifier: Apache-2.0
#include <string>

#include <gtest/gtest.h>

#include "kit/devices/ShareProtocol.h"

namespace brenvoldkit {
namespace {

// Pins down how share protocols are listed, spelled, parsed and prefixed. The first test fixes the
// constants: list order, index, raw texts and address prefixes. The second contrasts the exact raw
// value lookup with the parser that ignores case, and the third runs addresses through the
// prefixing, which builds on the prefix lists checked first. The tests share no state, so their
// order does not matter.
TEST(ShareProtocol, CasesTextsAndPrefixes) {
  EXPECT_EQ(kAllShareProtocols[0], ShareProtocol::smb);
  EXPECT_EQ(kAllShareProtocols[1], ShareProtocol::webDAV);
  EXPECT_EQ(platform::rawValue(ShareProtocol::smb), "SMB");
  EXPECT_EQ(platform::rawValue(ShareProtocol::webDAV), "WEBDAV");
  EXPECT_EQ(index(ShareProtocol::smb), 0);
  EXPECT_EQ(index(ShareProtocol::webDAV), 1);
  EXPECT_EQ(protocolPrefixes(ShareProtocol::smb), (std::vector<std::string_view>{"smb://"}));
  // Order matters: the first entry is the one the last test expects in front of a bare WebDAV
  // address.
  EXPECT_EQ(protocolPrefixes(ShareProtocol::webDAV), (std::vector<std::string_view>{"https://", "http://"}));
  EXPECT_TRUE(otherProtocolPrefixes(ShareProtocol::smb).empty());
}

TEST(ShareProtocol, RawValueIsExactButProtocolStringIgnoresCase) {
  EXPECT_EQ(platform::enumFromRawValue<ShareProtocol>("WEBDAV"), ShareProtocol::webDAV);
  EXPECT_EQ(platform::enumFromRawValue<ShareProtocol>("webdav"), std::nullopt);

  struct Row {
    const char* text;
    std::optional<ShareProtocol> expected;
  };
  // Only case is forgiven: surrounding spaces, an empty text and the partial "SM" must give no
  // value.
  for (const auto& row :
       {Row{"SMB", ShareProtocol::smb}, Row{"smb", ShareProtocol::smb}, Row{"WebDav", ShareProtocol::webDAV},
        Row{"webdav", ShareProtocol::webDAV}, Row{" SMB", std::nullopt}, Row{"SMB ", std::nullopt},
        Row{"", std::nullopt}, Row{"NFS", std::nullopt}, Row{"SM", std::nullopt}}) {
    // The quotes make a leading or trailing space visible in a failure message.
    EXPECT_EQ(shareProtocolFromString(row.text), row.expected) << '"' << row.text << '"';
  }
}

TEST(ShareProtocol, AddsTheDefaultPrefixWhenNoPrefixMatches) {
  struct Row {
    ShareProtocol protocol;
    const char* address;
    const char* expected;
  };
  for (const auto& row : {
           Row{ShareProtocol::webDAV, "files.example.org/dav", "https://files.example.org/dav"},
           Row{ShareProtocol::webDAV, "http://files.example.org", "http://files.example.org"},
           Row{ShareProtocol::webDAV, "https://files.example.org", "https://files.example.org"},
           Row{ShareProtocol::webDAV, "HTTPS://files.example.org", "https://HTTPS://files.example.org"},
           Row{ShareProtocol::webDAV, "smb://fs/share", "https://smb://fs/share"},
           Row{ShareProtocol::webDAV, "", "https://"},
           Row{ShareProtocol::smb, "fs/share", "smb://fs/share"},
           Row{ShareProtocol::smb, "smb://fs/share", "smb://fs/share"},
           Row{ShareProtocol::smb, "https://fs/share", "smb://https://fs/share"},
           Row{ShareProtocol::smb, "", "smb://"},
       }) {
    EXPECT_EQ(addProtocolPrefixIfMissing(row.protocol, row.address), row.expected) << row.address;
  }
}

}  // namespace
}  // namespace brenvoldkit
