// SPDX-License-Identifier: Apache-2.0
#include "app/files/Share.h"

#include <gtest/gtest.h>

#include "app/files/KeychainAccessor.h"
#include "app/files/tests/FilesTestSupport.h"
#include "platform/foundation/URL.h"

namespace brenvold::testing {
namespace {

using brenvoldkit::BrenvoldShare;
using brenvoldkit::ShareProtocol;
using platform::PropertyList;

// One row gives the server's description of a share and what `Share::fromBrenvoldShare` must make
// of it. The defaults describe a share that is built with nothing managed, so a row lists values
// only up to the last one that differs. A refused row therefore ends with `false` for `made`.
struct ServerShareRow {
  std::string name;
  BrenvoldShare server;
  bool made = true;
  bool userManaged = false;
  bool passwordManaged = false;
  std::optional<std::string> newPassword = std::nullopt;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the row type. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const ServerShareRow& row, std::ostream* os) { *os << row.name; }

class ServerShareTest : public ::testing::TestWithParam<ServerShareRow> {};

// The server's values arrive in the order protocol, path, user name, password, single sign-on. A
// missing path or protocol must give a null share. In the other rows the managed flags follow from
// which values were sent and from single sign-on.
TEST_P(ServerShareTest, TakesTheServersFlags) {
  const auto& row = GetParam();
  auto share = Share::fromBrenvoldShare(row.server);
  // Comparing against `made` covers both directions. It also ends the test when a share was
  // expected but is null, so the early return below is taken only by rows that expect no share.
  ASSERT_EQ(share != nullptr, row.made);
  if (!share) return;
  // This flag has no column in the row because it must be true for each share built from the
  // server's data.
  EXPECT_TRUE(share->shareManaged());
  EXPECT_EQ(share->userManaged(), row.userManaged);
  EXPECT_EQ(share->passwordManaged(), row.passwordManaged);
  EXPECT_EQ(share->newPassword(), row.newPassword);
  EXPECT_EQ(share->useSingleSignOn(), row.server.useSingleSignOn);
  // A password from the server is held as the new password, not as a reference to a stored one,
  // and no connection check has run yet. All three must therefore start out empty or false.
  EXPECT_FALSE(share->passwordId());
  EXPECT_FALSE(share->reachable());
  EXPECT_FALSE(share->connectionCheckResult());
}

// Empty and missing are told apart for the user name but not for the password: "" as a user name
// still sets `userManaged`, while "" as a password leaves `passwordManaged` false. With single
// sign-on the user name counts as managed although none was sent, and "secret" is not taken over
// as the new password.
INSTANTIATE_TEST_SUITE_P(
    Rows, ServerShareTest,
    ::testing::Values(
        ServerShareRow{"NoPath", {ShareProtocol::smb, std::nullopt, "u", std::nullopt, false}, false},
        ServerShareRow{"NoProtocol", {std::nullopt, "smb://h/s", "u", std::nullopt, false}, false},
        ServerShareRow{"SingleSignOnIgnoresTheManagedPassword",
                       {ShareProtocol::webDAV, "files.test/home", std::nullopt, "secret", true},
                       true,
                       true,
                       true},
        ServerShareRow{
            "ManagedPassword", {ShareProtocol::smb, "smb://h/s", "u", "secret", false}, true, true, true, "secret"},
        ServerShareRow{
            "EmptyManagedPasswordIsNoPassword", {ShareProtocol::smb, "smb://h/s", "u", "", false}, true, true, false},
        ServerShareRow{
            "EmptyUserNameCountsAsSent", {ShareProtocol::smb, "smb://h/s", "", std::nullopt, false}, true, true, false},
        ServerShareRow{
            "NoUserName", {ShareProtocol::smb, "smb://h/s", std::nullopt, std::nullopt, false}, true, false, false}),
    [](const auto& info) { return info.param.name; });

/// The share read back from a stored list that holds `element`, as the store keeps it.
std::shared_ptr<Share> readElement(const PropertyList& element) {
  platform::UserDefaults store;
  // The count is 1, so the generator supplies `element` as the whole content of the list.
  store.setArray(
      1, [&](std::size_t) { return element; }, "Shares");
  std::shared_ptr<Share> share;
  // The result stays null when `fromStored` refuses the element, which is what the negative checks
  // further down rely on.
  store.forEachPackedElement(
      "Shares", [&](const platform::UserDefaults::PackedValue& stored) { share = Share::fromStored(stored); });
  return share;
}
std::shared_ptr<Share> readBack(const Share::Dictionary& dictionary) { return readElement(PropertyList(dictionary)); }

TEST(ShareDictionary, WritesSevenKeysWithoutUserNameAndPasswordIdAndReadsThemBack) {
  Share share(ShareProtocol::webDAV, "files.test/`brenvoldFilesUserName`", std::nullopt);
  // The new password and the check result are set here so that the exact comparison below proves
  // neither is written. The reachable flag, in contrast, is stored.
  share.setNewPassword("typed");
  share.setConnectionCheckResult(std::make_shared<const ShareCheckResult>(true));
  share.setReachable(true);
  const auto dictionary = share.dictionaryRepresentation();
  EXPECT_EQ(dictionary, (Share::Dictionary{{"path", "files.test/`brenvoldFilesUserName`"},
                                           {"shareProtocol", "WEBDAV"},
                                           {"useSingleSignOn", false},
                                           {"reachable", true},
                                           {"shareManaged", false},
                                           {"userManaged", false},
                                           {"passwordManaged", false}}));

  // Setting the user name and password id adds the two optional keys, which makes nine in all.
  // Comparing whole dictionaries then checks each stored field in one step.
  share.setUsername("bob");
  share.setPasswordId("ID-1");
  share.setUseSingleSignOn(true);
  share.setShareManaged(true);
  auto back = readBack(share.dictionaryRepresentation());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->dictionaryRepresentation(), share.dictionaryRepresentation());
  // `share` still holds "typed" at this point, so an empty value here shows that the password was
  // not carried through the store.
  EXPECT_FALSE(back->newPassword());
  EXPECT_FALSE(back->connectionCheckResult());
}

// A share can be written in two ways: directly through `writeStored`, or by packing its
// `dictionaryRepresentation`. Both must give equal results, so a key added to one has to be added
// to the other as well.
TEST(ShareDictionary, WrittenWhereTheStoreKeepsItIsPackedAsItsDictionary) {
  // One share lacks both optional keys and the other has both, so the two ways are compared for
  // absent as well as present values.
  Share bare(ShareProtocol::smb, "smb://h/s", std::nullopt);
  Share full(ShareProtocol::webDAV, "files.test/`brenvoldFilesUserName`", "bob");
  full.setPasswordId("ID-1");
  full.setUseSingleSignOn(true);
  full.setReachable(true);
  full.setUserManaged(true);
  const std::vector<const Share*> shares{&bare, &full};
  const auto written = platform::UserDefaults::packDictionaries(
      shares.size(),
      [&](std::size_t i, platform::UserDefaults::PackedDictionary& stored) { shares[i]->writeStored(stored); });
  const auto fromValue = platform::UserDefaults::packArray(
      shares.size(), [&](std::size_t i) { return PropertyList(shares[i]->dictionaryRepresentation()); });
  EXPECT_TRUE(written == fromValue);
}

TEST(ShareDictionary, ReadsWhatOtherVersionsAndWrongTypesLeave) {
  // An older version wrote no flags; a lower-case protocol reads and is written upper-case.
  auto older = readBack({{"path", "smb://h/s"}, {"shareProtocol", "smb"}, {"username", "u"}});
  ASSERT_TRUE(older);
  EXPECT_EQ(older->shareProtocol(), ShareProtocol::smb);
  EXPECT_FALSE(older->useSingleSignOn() || older->reachable() || older->shareManaged() || older->userManaged() ||
               older->passwordManaged());
  EXPECT_EQ(older->dictionaryRepresentation().at("shareProtocol"), PropertyList("SMB"));

  // Wrong types count as absent: a string Boolean is false, a number user name is none.
  auto typed = readBack({{"path", "h/dav"},
                         {"shareProtocol", "WebDav"},
                         {"reachable", "true"},
                         {"shareManaged", 1},
                         {"username", 7},
                         {"passwordId", true}});
  // A wrong type in an optional entry costs only that entry, and the share is still read. The
  // number 1 is not accepted as a Boolean, so `shareManaged` ends up false.
  ASSERT_TRUE(typed);
  EXPECT_FALSE(typed->reachable());
  EXPECT_FALSE(typed->shareManaged());
  EXPECT_FALSE(typed->username());
  EXPECT_FALSE(typed->passwordId());

  // Path and protocol are required. An unknown protocol, a missing one, a path of the wrong type
  // or a missing path makes the whole record unreadable.
  EXPECT_FALSE(readBack({{"path", "h"}, {"shareProtocol", "NFS"}}));
  EXPECT_FALSE(readBack({{"path", "h"}}));
  EXPECT_FALSE(readBack({{"path", 3}, {"shareProtocol", "SMB"}}));
  EXPECT_FALSE(readBack({{"shareProtocol", "SMB"}}));
  // The element itself must be a dictionary. A bare path is refused, and so is an array holding a
  // valid path and protocol in order.
  EXPECT_FALSE(readElement(PropertyList("smb://h/s")));
  EXPECT_FALSE(readElement(PropertyList(PropertyList::Array{"smb://h/s", "SMB"})));
}

// `expected` is the address as text, which exists even when it does not parse as a URL. `host`
// then tells whether it parses and which machine it leads to.
struct AddressRow {
  std::string name;
  ShareProtocol protocol;
  std::string path;
  std::optional<std::string> user;
  std::string expected;
  std::optional<std::string> host;  // none: no URL
};

void PrintTo(const AddressRow& row, std::ostream* os) { *os << row.name; }

class ShareAddressTest : public ::testing::TestWithParam<AddressRow> {};

TEST_P(ShareAddressTest, PrefixesAndInsertsTheEncodedUserName) {
  const auto& row = GetParam();
  Share share(row.protocol, row.path, row.user);
  EXPECT_EQ(share.connectionUrlString(), row.expected);
  auto url = share.connectionUrl();
  // The assertion compares only whether a URL exists, and prints the text that was parsed if the
  // two disagree.
  ASSERT_EQ(url.has_value(), row.host.has_value()) << share.connectionUrlString();
  if (url) {
    // Comparing the parsed host, not just the text, is what shows that a user name did not
    // redirect the connection.
    EXPECT_EQ(url->host(), row.host);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShareAddressTest,
    ::testing::Values(
        AddressRow{"WebDAVWithoutPrefix", ShareProtocol::webDAV, "files.test/dav", std::nullopt,
                   "https://files.test/dav", "files.test"},
        AddressRow{"PlainHttpKept", ShareProtocol::webDAV, "http://files.test/dav", std::nullopt,
                   "http://files.test/dav", "files.test"},
        AddressRow{"SmbWithoutPrefix", ShareProtocol::smb, "host/share", std::nullopt, "smb://host/share", "host"},
        AddressRow{"PlaceholderKeptWithoutUserName", ShareProtocol::webDAV, "h.test/`brenvoldFilesUserName`",
                   std::nullopt, "https://h.test/`brenvoldFilesUserName`", std::nullopt},
        AddressRow{"EveryPlaceholderReplaced", ShareProtocol::webDAV,
                   "h.test/`brenvoldFilesUserName`/x/`brenvoldFilesUserName`", "bob", "https://h.test/bob/x/bob",
                   "h.test"},
        // A name that would end the path or start the authority stays one path segment.
        AddressRow{"NameInPathCannotLeaveIt", ShareProtocol::webDAV, "h.test/home/`brenvoldFilesUserName`",
                   "a/../@evil.test#x?y", "https://h.test/home/a%2F..%2F%40evil.test%23x%3Fy", "h.test"},
        AddressRow{"NameInUserInformationCannotChangeTheHost", ShareProtocol::webDAV,
                   "`brenvoldFilesUserName`@h.test/dav", "x@evil.test:1", "https://x%40evil.test%3A1@h.test/dav",
                   "h.test"},
        AddressRow{"NameInQueryStaysAValue", ShareProtocol::webDAV, "h.test/dav?u=`brenvoldFilesUserName`", "a&b=c#d",
                   "https://h.test/dav?u=a%26b%3Dc%23d", "h.test"},
        AddressRow{"NameInHost", ShareProtocol::smb, "`brenvoldFilesUserName`.h.test/s", "bob", "smb://bob.h.test/s",
                   "bob.h.test"},
        // Encoded, such a name is no host name: no address at all rather than another host.
        AddressRow{"NameThatIsNoHostName", ShareProtocol::smb, "`brenvoldFilesUserName`.h.test/s", "evil.test/x",
                   "smb://evil.test%2Fx.h.test/s", std::nullopt}),
    [](const auto& info) { return info.param.name; });

class ShareCredentialsTest : public FilesTest {};

TEST_F(ShareCredentialsTest, UpdatesPasswordAndUserNameAsTheDetailScreenAsks) {
  auto credentials = KeychainAccessor::shared();
  storePassword("ID-1", "stored");
  Share share(ShareProtocol::smb, "smb://h/s", "bob");
  share.setPasswordId("ID-1");
  // No new password has been set, so the current one is looked up through the password id.
  EXPECT_EQ(share.currentPassword(*credentials), "stored");

  EXPECT_FALSE(share.updateCredentials("bob", "stored", *credentials)) << "nothing new";
  // A user name with an empty password is refused as a whole: the call returns false and "bob"
  // stays, although "carol" would have been a change.
  EXPECT_FALSE(share.updateCredentials("carol", "", *credentials)) << "one field empty";
  EXPECT_EQ(share.username(), "bob");
  EXPECT_TRUE(share.updateCredentials("carol", "new", *credentials));
  EXPECT_EQ(share.username(), "carol");
  EXPECT_EQ(share.newPassword(), "new");
  // A new password takes precedence over the stored item, which still holds "stored".
  EXPECT_EQ(share.currentPassword(*credentials), "new");

  // Clearing both fields drops the user name; the stored item stays and is used again.
  EXPECT_TRUE(share.updateCredentials(std::nullopt, "", *credentials));
  EXPECT_FALSE(share.username());
  EXPECT_FALSE(share.newPassword());
  EXPECT_EQ(share.currentPassword(*credentials), "stored");
}

TEST_F(ShareCredentialsTest, ManagedPartsDoNotChange) {
  auto credentials = KeychainAccessor::shared();
  Share share(ShareProtocol::smb, "smb://h/s", "server-user");
  share.setUserManaged(true);
  share.setPasswordManaged(true);
  // The setter works even on a managed share. Only `updateCredentials` respects the managed flags,
  // and it returns false because nothing was changed.
  share.setNewPassword("managed");
  EXPECT_FALSE(share.updateCredentials("mine", "mine", *credentials));
  EXPECT_EQ(share.username(), "server-user");
  EXPECT_EQ(share.newPassword(), "managed");

  Share fresh(ShareProtocol::smb, "smb://h/s", std::nullopt);
  // With no password before and none given there is no change, so the result is false. The first
  // real value counts as one and returns true.
  EXPECT_FALSE(fresh.updatePassword(std::nullopt, *credentials));
  EXPECT_TRUE(fresh.updatePassword("first", *credentials));
}

}  // namespace
}  // namespace brenvold::testing
