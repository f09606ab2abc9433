// SPDX-License-Identifier: Apache-2.0
#include "app/files/ShareManager.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <mutex>
#include <set>
#include <thread>

#include "app/files/DefaultSMBConnectionChecker.h"
#include "app/files/tests/FilesTestSupport.h"
#include "platform/foundation/ConcurrentQueue.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/MovieFile.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/LoopbackListener.h"

namespace brenvold::testing {
namespace {

using brenvoldkit::BrenvoldShare;
using brenvoldkit::ShareProtocol;
using Kind = ShareConnectionError::Kind;

// The keychain account of the signed-in user's own credential, with the user name in lower case.
// Single-sign-on shares name it as "|Alice", and the tests expect that spelling to lead to this
// same item, so ids on shares are compared with "|Alice" and keychain accounts with this constant.
const std::string kSso = std::string(kServerUrl) + "|alice";

// The braces callers pass hold, in order, the protocol, the path, the user name, the password and
// the single-sign-on flag. A password there makes the result a share with a managed password;
// without one, the user's own name and item may be carried over by a merge.
std::shared_ptr<Share> serverShare(const BrenvoldShare& share) { return Share::fromBrenvoldShare(share); }

// Keeps the order of the list, so a comparison with the result checks the order of the shares as
// well as which ones are there.
std::vector<std::string> paths(const ShareManager::ShareList& shares) {
  std::vector<std::string> out;
  for (const auto& share : shares) out.push_back(share->path());
  return out;
}

// The tests drive the main run loop by hand: nothing posted to it runs until a test pumps it, and
// delayed work also needs the clock moved on with advance. That lets a test put an event, such as
// the end of the user, between a request and its effect.
class ShareManagerTest : public FilesTest {
 protected:
  // Runs what is due now and returns once the loop is idle. It does not move the clock: after a
  // pump the listeners' notice is still to come, and a test has to advance by kListenerDelay to
  // see it.
  void pump() { platform::RunLoop::main().runUntilIdle(); }

  /// Saves `shares` as the stored list of an earlier run.
  void storeShares(const ShareManager::ShareList& shares) {
    // A manager of its own writes the list, so the manager under test holds none of it in memory
    // and has to read it back from the store.
    auto earlier = makeManager();
    earlier->setShares(shares);
    earlier->save();
  }
};

// ---- Merging and loading ----------------------------------------------------------------------

struct MergeRow {
  // Becomes the last part of the test's name, so it has to be unique among the rows and made of
  // letters, digits and underscores.
  std::string name;
  // The stored list of the earlier run, in the order given here. The ids in it name password
  // items, but no such items are put in the keychain for these rows.
  std::vector<std::shared_ptr<Share>> stored;
  // The one share the server sends. The rows live for the whole run, so the test merges a copy and
  // leaves this one as it was written.
  std::shared_ptr<Share> server;
  // The user name expected after the merge; nullopt means the share must end without one.
  std::optional<std::string> username;
  // The password item expected after the merge; nullopt means that no stored item was carried
  // over.
  std::optional<std::string> passwordId;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const MergeRow& row, std::ostream* os) { *os << row.name; }

// A share the user entered himself: neither managed flag is set. It gets the id of a password item
// but no password, which is enough for a merge, since that compares shares and hands ids on.
std::shared_ptr<Share> stored(const std::string& path, std::optional<std::string> user, std::string id) {
  auto share = std::make_shared<Share>(ShareProtocol::webDAV, path, std::move(user));
  share->setPasswordId(std::move(id));
  return share;
}

/// A stored share the server sent with its password.
std::shared_ptr<Share> storedManaged(const std::string& path, std::optional<std::string> user, std::string id) {
  // Both flags are needed to tell it from a user's share of the same address and name: a password
  // sent by the server goes into the item of a share like this and leaves the user's own item
  // alone.
  auto share = stored(path, std::move(user), std::move(id));
  share->setShareManaged(true);
  share->setPasswordManaged(true);
  return share;
}

// GoogleTest builds the fixture anew for each row, so the stored list of one row does not come
// from the row before.
class MergeTest : public ShareManagerTest, public ::testing::WithParamInterface<MergeRow> {};

// Calls merge directly, without a load around it. What is seen is therefore the matching rule
// alone: no checks run, and no new item is made for a share that found none.
TEST_P(MergeTest, CarriesUserNameAndPasswordItemOver) {
  const auto& row = GetParam();
  storeShares(row.stored);
  // merge changes the shares it is given in place, so the row's share is copied first; the list
  // would otherwise point at the object that belongs to the row.
  ShareManager::ShareList server{std::make_shared<Share>(*row.server)};
  manager->merge(server);
  EXPECT_EQ(server[0]->username(), row.username);
  EXPECT_EQ(server[0]->passwordId(), row.passwordId);
}

const auto kPlaceholderPath = std::string("files.test/home/") + std::string(kUserNamePlaceholder);

INSTANTIATE_TEST_SUITE_P(
    Rows, MergeTest,
    ::testing::Values(
        MergeRow{"SameAddressOnceThePrefixIsAdded",
                 {stored("https://files.test/dav", "bob", "ID-B")},
                 serverShare({ShareProtocol::webDAV, "files.test/dav", std::nullopt, std::nullopt, false}),
                 "bob",
                 "ID-B"},
        MergeRow{"TwoCandidatesCarryNothing",
                 {stored("https://files.test/dav", "bob", "ID-B"), stored("files.test/dav", "carol", "ID-C")},
                 serverShare({ShareProtocol::webDAV, "files.test/dav", std::nullopt, std::nullopt, false}),
                 std::nullopt,
                 std::nullopt},
        MergeRow{"UserNamePicksTheCandidateWithThatName",
                 {stored("https://files.test/dav", "bob", "ID-B"), stored("files.test/dav", "carol", "ID-C")},
                 serverShare({ShareProtocol::webDAV, "files.test/dav", "carol", std::nullopt, false}),
                 "carol",
                 "ID-C"},
        MergeRow{"UserNameWithoutCandidateOfThatNameGetsNoItem",
                 {stored("https://files.test/dav", "bob", "ID-B")},
                 serverShare({ShareProtocol::webDAV, "files.test/dav", "dave", std::nullopt, false}),
                 "dave",
                 std::nullopt},
        MergeRow{"PlaceholderMatchesTheExactPathOnly",
                 {stored("https://" + kPlaceholderPath, "bob", "ID-B"), stored(kPlaceholderPath, "eve", "ID-E")},
                 serverShare({ShareProtocol::webDAV, kPlaceholderPath, std::nullopt, std::nullopt, false}),
                 "eve",
                 "ID-E"},
        MergeRow{"ManagedPasswordIsLeftAsSent",
                 {stored("https://files.test/dav", "bob", "ID-B")},
                 serverShare({ShareProtocol::webDAV, "files.test/dav", std::nullopt, "pw", false}),
                 std::nullopt,
                 std::nullopt},
        MergeRow{
            "ManagedPasswordGoesIntoTheItemOfTheStoredManagedShareOfItsAddressAndUser",
            {stored("https://files.test/dav", "svc", "ID-U"), storedManaged("https://files.test/dav", "other", "ID-X"),
             storedManaged("https://files.test/dav", "svc", "ID-M")},
            serverShare({ShareProtocol::webDAV, "files.test/dav", "svc", "pw", false}),
            "svc",
            "ID-M"},
        MergeRow{"AddressesThatDoNotParseAreOneAddress",
                 {stored("https://files.test/a b", "bob", "ID-B")},
                 serverShare({ShareProtocol::webDAV, "files.test/c d", std::nullopt, std::nullopt, false}),
                 "bob",
                 "ID-B"},
        MergeRow{"AManagedPasswordOfAnAddressThatDoesNotParse",
                 {storedManaged("https://files.test/a b", "svc", "ID-M")},
                 serverShare({ShareProtocol::webDAV, "files.test/c d", "svc", "pw", false}),
                 "svc",
                 "ID-M"},
        MergeRow{"OtherAddressNoCandidate",
                 {stored("https://other.test/dav", "bob", "ID-B")},
                 serverShare({ShareProtocol::webDAV, "files.test/dav", std::nullopt, std::nullopt, false}),
                 std::nullopt,
                 std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Six server shares meet four stored ones. The first two for files.test/dav take ID-1 and ID-2 in
// the stored order, and the third finds none left. files.test/other is stored with ID-1, which is
// already taken, so it gets nothing. files.test/third gives ID-3 to "svc"; "nobody" is another
// user and gets nothing. Two shares must not end with one item, or the password of one would
// overwrite the other's.
TEST_F(ShareManagerTest, ManagedPasswordsTakeEachStoredItemOnceInTheStoredOrder) {
  storeShares({storedManaged("https://files.test/dav", "svc", "ID-1"),
               storedManaged("https://files.test/dav", "svc", "ID-2"),
               storedManaged("https://files.test/other", "svc", "ID-1"),  // names an item of another address
               storedManaged("https://files.test/third", "svc", "ID-3")});
  ShareManager::ShareList server;
  for (const auto& [path, user] : std::vector<std::pair<std::string, std::string>>{{"files.test/dav", "svc"},
                                                                                   {"files.test/dav", "svc"},
                                                                                   {"files.test/dav", "svc"},
                                                                                   {"files.test/other", "svc"},
                                                                                   {"files.test/third", "svc"},
                                                                                   {"files.test/third", "nobody"}}) {
    server.push_back(serverShare({ShareProtocol::webDAV, path, user, "pw", false}));
  }
  // A merge hands out stored items and makes none, so the shares left over still have no id here.
  // New items come with a load, as the next test shows.
  manager->merge(server);
  std::vector<std::optional<std::string>> ids;
  for (const auto& share : server) ids.push_back(share->passwordId());
  EXPECT_EQ(
      ids, (std::vector<std::optional<std::string>>{"ID-1", "ID-2", std::nullopt, std::nullopt, "ID-3", std::nullopt}));
}

// Goes through a whole load, not just the merge, so it also covers the new items made for shares
// without a stored one and the deletion of items that no share uses any more.
TEST_F(ShareManagerTest, ManagedPasswordsFindTheirItemsWhateverTheOrderOfTheList) {
  // The stored list: two shares of one address and user, then three of their own.
  const std::vector<std::pair<std::string, std::string>> storedShares{{"files.test/a", "ID-A1"},
                                                                      {"files.test/a", "ID-A2"},
                                                                      {"files.test/b", "ID-B"},
                                                                      {"files.test/c", "ID-C"},
                                                                      {"files.test/d", "ID-D"}};
  // One server list and what its shares should get; items runs parallel to server, and nullopt
  // there stands for a new item with an id not known beforehand.
  struct Row {
    std::string name;
    std::vector<std::string> server;                // the paths the server sends, in its order
    std::vector<std::optional<std::string>> items;  // the item each one takes
  };
  // The two shares of files.test/a have the same address and user, so only their order tells them
  // apart: the first one met takes ID-A1 and the second ID-A2, even in the reversed list. The
  // others are found by their address wherever they stand. A third files.test/a finds both items
  // taken and has to get a new one.
  const std::vector<Row> rows{
      {"as stored",
       {"files.test/a", "files.test/a", "files.test/b", "files.test/c", "files.test/d"},
       {"ID-A1", "ID-A2", "ID-B", "ID-C", "ID-D"}},
      {"reversed",
       {"files.test/d", "files.test/c", "files.test/b", "files.test/a", "files.test/a"},
       {"ID-D", "ID-C", "ID-B", "ID-A1", "ID-A2"}},
      {"a new one first",
       {"files.test/new", "files.test/a", "files.test/a", "files.test/b", "files.test/c", "files.test/d"},
       {std::nullopt, "ID-A1", "ID-A2", "ID-B", "ID-C", "ID-D"}},
      {"some dropped", {"files.test/a", "files.test/c"}, {"ID-A1", "ID-C"}},
      {"one more of a key than stored",
       {"files.test/b", "files.test/a", "files.test/a", "files.test/a"},
       {"ID-B", "ID-A1", "ID-A2", std::nullopt}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one keychain. An item left by the row before would turn up in the comparison
    // at the end of this row and fail it for no reason of its own.
    for (const auto& account : keychainAccounts()) {
      KeychainAccessor::shared()->deletePasswordForAccount(account, std::string(kFilesKeychainService),
                                                           std::string(filesAccessGroup));
    }
    ShareManager::ShareList earlier;
    // Each stored share gets a real item with an old password. Without one in the keychain, the
    // deletion of an item that is no longer needed could not be seen.
    for (const auto& [path, id] : storedShares) {
      earlier.push_back(storedManaged("https://" + path, "svc", id));
      storePassword(id, "old-pw");
    }
    storeShares(earlier);
    ShareManager::ShareList server;
    for (const auto& path : row.server)
      server.push_back(serverShare({ShareProtocol::webDAV, path, "svc", "pw", false}));
    // The copy of the list holds pointers to the same shares, so the ids the load gives them can
    // be read through server afterwards.
    manager->load(ShareManager::ShareList(server));
    pump();
    std::set<std::string> taken;
    for (std::size_t i = 0; i < server.size(); ++i) {
      SCOPED_TRACE(row.server[i]);
      // A row with an id expects exactly that stored item. Otherwise the share must have an id
      // that the load made up.
      if (row.items[i]) {
        EXPECT_EQ(server[i]->passwordId(), row.items[i]);
        taken.insert(*row.items[i]);
      } else {
        ASSERT_TRUE(server[i]->passwordId()) << "a share without a stored item takes a new one";
        // rfind with position 0 looks at the very start of the text, so npos means the id does not
        // begin with "ID-", the prefix that the stored items of this test carry.
        EXPECT_EQ(server[i]->passwordId()->rfind("ID-", 0), std::string::npos);
        taken.insert(*server[i]->passwordId());
      }
    }
    // The comparison works both ways: an item too many and an item lost both fail. In the row
    // "some dropped", ID-A1 and ID-C are taken, so ID-A2, ID-B and ID-D must be gone.
    const auto accounts = keychainAccounts();
    EXPECT_EQ(std::set<std::string>(accounts.begin(), accounts.end()), taken)
        << "the items of the stored shares not sent again are deleted";
  }
}

// The stored list is written over by the list from the server, so the user's three shares cannot
// come back at a later load.
TEST_F(ShareManagerTest, AServerListReplacesTheUserSharesAndAnEmptyOneLeavesNone) {
  storeShares({userShare("h.test/a", "u"), userShare("h.test/b", "u"), userShare("h.test/c", "u")});
  manager->load(
      ShareManager::ShareList{serverShare({ShareProtocol::smb, "smb://h/one", "u", "pw", false}),
                              serverShare({ShareProtocol::webDAV, "h.test/two", std::nullopt, std::nullopt, true})});
  pump();
  EXPECT_TRUE(manager->sharesAreManaged());
  EXPECT_EQ(paths(manager->shares()), (std::vector<std::string>{"smb://h/one", "h.test/two"}));
  EXPECT_EQ(paths(manager->persistedShares()), paths(manager->shares()));

  // An empty list is still an answer of the server and differs from nullopt, for which a load
  // shows the stored list. It therefore leaves no shares, and the list still counts as managed.
  manager->load(ShareManager::ShareList{});
  pump();
  EXPECT_TRUE(manager->shares().empty()) << "the stored list holds no user share any more";
  EXPECT_TRUE(manager->sharesAreManaged());
}

// The source is given no list to answer with, which stands for a failed fetch. Of the two stored
// shares, the one marked as managed is neither shown nor checked, because without an answer
// nothing confirms that the server still grants it; the single check belongs to h.test/mine.
TEST_F(ShareManagerTest, AFailedFetchShowsTheStoredUserSharesOnly) {
  auto managed = userShare("h.test/server");
  managed->setShareManaged(true);
  storeShares({userShare("h.test/mine", "u"), managed});
  // A reload asks the server only for an enrolled session, so without this the count of calls
  // would stay at zero.
  session->enrolled = true;
  manager->reloadShares();
  pump();
  EXPECT_EQ(dataSource->calls, 1);
  EXPECT_EQ(paths(manager->shares()), std::vector<std::string>{"h.test/mine"});
  EXPECT_EQ(checker->count(), 1u);

  session->enrolled = false;
  manager->reloadShares();
  EXPECT_EQ(dataSource->calls, 1) << "without a device key the server is not asked";
}

// The share comes without a user name or password. The load fills in the name of the session's
// user and the id of his credential, and makes no item for the share itself.
TEST_F(ShareManagerTest, SingleSignOnSharesTakeTheSignedInUsersCredential) {
  storePassword(kSso, "login-pw");
  auto sso = serverShare({ShareProtocol::webDAV, "h.test/dav", std::nullopt, std::nullopt, true});
  manager->load(ShareManager::ShareList{sso});
  pump();
  EXPECT_EQ(sso->username(), "Alice");
  EXPECT_EQ(sso->passwordId(), std::string(kServerUrl) + "|Alice");
  ASSERT_EQ(checker->count(), 1u);
  // The check gets a share from which the password can be read through the keychain: the id ends
  // in "|Alice" and finds the item stored in lower case.
  EXPECT_EQ(checker->checked[0]->currentPassword(manager->credentials()), "login-pw");
  EXPECT_TRUE(sso->reachable());

  // The same share object is loaded again and still carries the name from the first load. With
  // nobody signed in, that name has to be cleared, or the share would go on using the credential
  // of an earlier user.
  session->userName.reset();
  manager->load(ShareManager::ShareList{sso});
  EXPECT_FALSE(sso->username());
  EXPECT_FALSE(sso->newPassword());
}

// ---- A server list made ready off the main thread ---------------------------------------------

/// The server's lists of two loads: the second keeps one managed share, drops one, adds one, and
/// brings a single-sign-on share.
struct TwoLists {
  // A TwoLists object makes its own shares, so a test that changes them does not affect another
  // test. Both shares here have a managed password and so get an item each when loaded.
  ShareManager::ShareList first{serverShare({ShareProtocol::smb, "smb://h/kept", "u", "old-pw", false}),
                                serverShare({ShareProtocol::smb, "smb://h/dropped", "u", "gone-pw", false})};
  // The kept share has the same address and user as before but another password, which must go
  // into its old item. The dropped share is absent, which is the sign that its item can be
  // deleted. The single-sign-on share must add no item.
  ShareManager::ShareList second{serverShare({ShareProtocol::smb, "smb://h/kept", "u", "new-pw", false}),
                                 serverShare({ShareProtocol::webDAV, "h.test/added", "v", "added-pw", false}),
                                 serverShare({ShareProtocol::webDAV, "h.test/sso", std::nullopt, std::nullopt, true})};
};

class ShareManagerLoadRoadTest : public ShareManagerTest, public ::testing::WithParamInterface<bool> {
 protected:
  /// Through `reloadShares` (the list made ready off the main thread) or straight through `load`.
  void loadFromServer(ShareManager::ShareList list) {
    if (GetParam()) {
      // This road needs an enrolled session and a source that has the list to answer with; load
      // gets the list handed over and needs neither.
      session->enrolled = true;
      dataSource->answer = std::move(list);
      manager->reloadShares();
    } else {
      manager->load(std::move(list));
    }
    // Run for both roads, so that the fetch, the taking of the list and the answers of the checks
    // are through before the test looks.
    pump();
  }
};

// The same two lists go down both roads, and the expectations do not ask which one was used. A
// step added to one road and not to the other, such as the clean-up of items, fails for one of the
// two values.
TEST_P(ShareManagerLoadRoadTest, EitherRoadStoresMergesAndCleansUpTheKeychainAlike) {
  // The login credential is no share's own item. It is put there first so that the clean-up after
  // the second load can be seen to leave it alone.
  storePassword(kSso, "login-pw");
  auto listener = std::make_shared<CountingListener>();
  manager->addListener(listener);
  TwoLists lists;
  loadFromServer(lists.first);
  // Read before the second load, while the kept share is still at 0 and the dropped one at 1. The
  // second load puts other share objects in the list, so the ids could not be found there later.
  const auto keptItem = manager->shares().at(0)->passwordId();
  const auto droppedItem = manager->shares().at(1)->passwordId();
  ASSERT_TRUE(keptItem && droppedItem);

  loadFromServer(lists.second);
  platform::RunLoop::main().advance(ShareManager::kListenerDelay);
  const auto& shares = manager->shares();
  ASSERT_EQ(paths(shares), (std::vector<std::string>{"smb://h/kept", "h.test/added", "h.test/sso"}));
  EXPECT_TRUE(manager->sharesAreManaged());
  EXPECT_EQ(paths(manager->persistedShares()), paths(shares));
  EXPECT_EQ(shares[0]->passwordId(), keptItem) << "the managed share writes its server password into its item";
  EXPECT_EQ(keychainPassword(*keptItem), "new-pw");
  EXPECT_EQ(keychainPassword(*shares[1]->passwordId()), "added-pw");
  EXPECT_EQ(shares[2]->username(), "Alice");
  EXPECT_EQ(shares[2]->passwordId(), std::string(kServerUrl) + "|Alice");
  // A password waiting to be written is held in newPassword. It must be empty once the password is
  // in the keychain.
  for (const auto& share : shares) EXPECT_FALSE(share->newPassword()) << share->path();
  const auto accounts = keychainAccounts();
  const std::set<std::string> items(accounts.begin(), accounts.end());
  // Exactly three items: those of the kept and the added share, and the credential in its
  // lower-case spelling. The single-sign-on share accounts for no item beyond that one.
  EXPECT_EQ(items, (std::set<std::string>{*keptItem, *shares[1]->passwordId(), kSso}))
      << "the dropped share's item is gone, no other is left";
  // One advance brings both notices. The checks of the first load had all answered before the
  // second load came, so its notice was already on its way and is not dropped by the newer load.
  EXPECT_EQ(listener->calls, 2);
  EXPECT_EQ(checker->count(), 5u) << "each load checks its shares";
}

INSTANTIATE_TEST_SUITE_P(Roads, ShareManagerLoadRoadTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "madeReadyOffTheMainThread" : "onTheMainThread"; });

// After the user's end the reload must leave nothing behind: the shown list stays empty, the
// stored list keeps the user's own share, and neither a check nor a notice follows.
TEST_F(ShareManagerTest, AListMadeReadyForAUserWhoLeftIsNotTakenAndLeavesNoItem) {
  session->lifetime = UserLifetime::make();
  session->enrolled = true;
  storeShares({userShare("h.test/mine", "u")});
  auto listener = std::make_shared<CountingListener>();
  manager->addListener(listener);
  dataSource->answer = TwoLists().second;
  manager->reloadShares();  // the answer is ready; the main thread has not taken it yet
  // The main loop has not run since the reload was asked for, so whatever the reload does there
  // finds the user gone.
  session->lifetime->end();
  pump();
  platform::RunLoop::main().advance(ShareManager::kListenerDelay);
  EXPECT_TRUE(manager->shares().empty());
  EXPECT_FALSE(manager->sharesAreManaged());
  // Replacing the stored list belongs to taking the server's list, so a list that is not taken
  // must leave the stored one as it was.
  EXPECT_EQ(paths(manager->persistedShares()), std::vector<std::string>{"h.test/mine"});
  EXPECT_TRUE(keychainAccounts().empty()) << "the items its passwords went into are deleted";
  EXPECT_EQ(listener->calls, 0);
  EXPECT_EQ(checker->count(), 0u);
}

/// The keychain, where the logout's clean-up comes between a load's look at its user and its next
/// write: the clean-up runs just before that write is made.
class CleanUpBeforeAWrite final : public ObservedKeychain {
 public:
  // Set once the manager exists, and run before the first write that follows. It runs a single
  // time; later writes pass straight through.
  std::function<void()> cleanUp;

 private:
  bool beforeWrite(const std::string&) override {
    // The function is moved out before it runs, so a write made during the clean-up finds cleanUp
    // empty and does not start it again.
    if (auto run = std::exchange(cleanUp, nullptr)) run();
    return true;
  }
};

// The clean-up of a logout falls in the middle of a load's writes. Items written before it are
// deleted by it, but those written after it would outlive the logout, so the load itself has to
// take them back.
TEST_F(ShareManagerTest, AListMadeReadyWhileTheLogoutClearsTheItemsTakesBackEveryItemItWrote) {
  // The items of the first list are in the keychain; the second list writes to them and adds one.
  session->lifetime = UserLifetime::make();
  session->enrolled = true;
  const TwoLists lists;
  dataSource->answer = lists.first;
  manager->reloadShares();
  pump();
  ASSERT_FALSE(keychainAccounts().empty());

  // A second manager works on the same session and source but writes through a keychain that lets
  // the test step in. The first manager only served to fill the items.
  auto credentials = std::make_shared<CleanUpBeforeAWrite>();
  ShareManager::Environment environment{.session = session,
                                        .credentials = credentials,
                                        .background = &inlineQueue,
                                        .smbChecks = &inlineQueue,
                                        .fileProvider = &fileProvider,
                                        .appGroupDefaultsSupplier = [this] { return openDefaults(); }};
  auto next = std::make_shared<ShareManager>(dataSource, checker, std::make_shared<FakeWebDAVChecker>(checker),
                                             std::move(environment));
  // The order is that of a logout: the manager hears that the items are being cleared, and then
  // they are deleted. The captures are by reference, so next and credentials have to live until
  // the last write, which they do as locals of the test.
  credentials->cleanUp = [&] {
    next->itemsCleared();
    credentials->deleteAllPasswords(std::string(kFilesKeychainService), std::string(filesAccessGroup));
  };
  dataSource->answer = lists.second;
  next->reloadShares();
  pump();
  // The user's end comes after the clean-up and after the loop has run once, so the second pump
  // gives the manager the chance to remove what is still there.
  session->lifetime->end();
  pump();
  EXPECT_TRUE(next->shares().empty());
  EXPECT_EQ(keychainAccounts(), std::vector<std::string>{}) << "nothing written after the clean-up stays";
}

// Follows one count of fetches through the states a reload can meet: not yet sent, under way,
// stopped too late, answered but not yet taken, and failed. In each state further reloads must add
// one fetch at the most, and the list shown must be the latest one read.
TEST_F(ShareManagerTest, OneFetchAtATimeAndOneMoreForTheReloadsAskedMeanwhile) {
  session->enrolled = true;
  dataSource->hold = true;
  // Puts the list in place and then lets the oldest held fetch answer with it. The loop still has
  // to be pumped before the manager takes the list.
  const auto answer = [&](const std::string& path) {
    dataSource->answer = ShareManager::ShareList{serverShare({ShareProtocol::smb, path, "u", "pw", false})};
    dataSource->answerNext();
  };
  for (int i = 0; i < 3; ++i) manager->reloadShares();
  pump();
  EXPECT_EQ(dataSource->calls, 1) << "a fetch asked for again before it went out is sent once";
  // One fetch is under way now. The first of these reloads stops it and asks for another; the
  // second finds that already arranged, so there is one stop and, after the pump, one more call.
  for (int i = 0; i < 2; ++i) manager->reloadShares();
  EXPECT_EQ(dataSource->stops, 1) << "a fetch whose answer will not be read is stopped, once";
  pump();
  EXPECT_EQ(dataSource->calls, 2) << "and the list fetched again";
  answer("smb://h/one");
  pump();
  EXPECT_EQ(paths(manager->shares()), std::vector<std::string>{"smb://h/one"});
  EXPECT_EQ(dataSource->calls, 2);

  // Stopped too late: the answer that comes anyway is dropped unread.
  dataSource->stopsTooLate = true;
  // Noted before the late answer, because a list that is dropped must not have written its
  // password into an item either.
  const auto itemsBefore = keychainAccounts();
  // The third fetch goes out here. The reload after the pump stops it, but the source answers all
  // the same; that answer is ignored and a fourth fetch brings the list that counts.
  manager->reloadShares();
  pump();
  manager->reloadShares();
  answer("smb://h/late");
  pump();
  EXPECT_EQ(paths(manager->shares()), std::vector<std::string>{"smb://h/one"});
  EXPECT_EQ(keychainAccounts(), itemsBefore);
  EXPECT_EQ(dataSource->calls, 4) << "and the list fetched again";
  answer("smb://h/one");
  pump();
  EXPECT_EQ(dataSource->calls, 4);

  // Asked for again once the answer came: its list is made ready first.
  manager->reloadShares();
  // The fifth fetch is out and gets its answer before the next two reloads. There is nothing left
  // to stop, so the list with "two" is shown first and the two reloads together cause the sixth
  // fetch.
  pump();
  answer("smb://h/two");
  for (int i = 0; i < 2; ++i) manager->reloadShares();
  pump();
  EXPECT_EQ(paths(manager->shares()), std::vector<std::string>{"smb://h/two"});
  EXPECT_EQ(dataSource->calls, 6);
  answer("smb://h/three");
  pump();
  EXPECT_EQ(paths(manager->shares()), std::vector<std::string>{"smb://h/three"});
  EXPECT_EQ(dataSource->calls, 6);
  EXPECT_EQ(dataSource->stops, 2) << "an answer that came is not stopped";

  // A failed fetch ends too.
  manager->reloadShares();
  // The seventh fetch. Without a list to answer with it fails, and the eighth shows that a failure
  // clears the mark of a fetch under way; if it did not, later reloads would wait for ever.
  pump();
  dataSource->answer.reset();
  dataSource->answerNext();
  pump();
  manager->reloadShares();
  pump();
  EXPECT_EQ(dataSource->calls, 8);
}

// reloadShares leaves the sending to the main loop, so the end of the user comes first here and
// the source must not be asked at all.
TEST_F(ShareManagerTest, NothingIsFetchedForAUserWhoLeftBeforeTheFetchWentOut) {
  session->lifetime = UserLifetime::make();
  session->enrolled = true;
  dataSource->answer = ShareManager::ShareList{serverShare({ShareProtocol::smb, "smb://h/one", "u", "pw", false})};
  manager->reloadShares();
  session->lifetime->end();
  pump();
  EXPECT_EQ(dataSource->calls, 0);
  EXPECT_TRUE(manager->shares().empty());
}

// A list is merged with the stored list as it was when the work began. If the store changes before
// the list is taken, taking it would undo the user's change, so the list is thrown away and
// fetched again, which makes two calls.
TEST_F(ShareManagerTest, AListMergedWithAStoredListThatChangedMeanwhileIsFetchedAgain) {
  session->enrolled = true;
  // The first share comes without a name or password, so it can take both from a stored share of
  // its address. The second has a managed password, so preparing the list writes an item that must
  // not be left over when the list is dropped.
  dataSource->answer =
      ShareManager::ShareList{serverShare({ShareProtocol::webDAV, "h.test/dav", std::nullopt, std::nullopt, false}),
                              serverShare({ShareProtocol::smb, "smb://h/managed", "u", "managed-pw", false})};
  manager->reloadShares();
  // Before the main thread takes the list, the user adds a share of the same address.
  auto own = userShare("h.test/dav", "bob");
  // The typed password shows later that the server's share ended with the user's own item and not
  // with a new, empty one.
  own->setNewPassword("typed");
  manager->addOrUpdate(own, nullptr);
  pump();
  EXPECT_EQ(dataSource->calls, 2);
  const auto& shares = manager->shares();
  ASSERT_EQ(paths(shares), (std::vector<std::string>{"h.test/dav", "smb://h/managed"}));
  EXPECT_EQ(shares[0]->username(), "bob") << "merged with the stored list as it is now";
  EXPECT_EQ(shares[0]->passwordId(), own->passwordId());
  EXPECT_EQ(keychainPassword(*shares[0]->passwordId()), "typed");
  // Two shares, two items. An item left from the list that was thrown away would be a third one
  // here.
  const auto accounts = keychainAccounts();
  const std::set<std::string> items(accounts.begin(), accounts.end());
  EXPECT_EQ(items, (std::set<std::string>{*own->passwordId(), *shares[1]->passwordId()}))
      << "the item of the list not taken is deleted";
}

// ---- Checks and listeners ---------------------------------------------------------------------

TEST_F(ShareManagerTest, ListenersHearOfALoadOneSecondAfterItsLastCheck) {
  // The notice is tied to the last answer and not to the load, so the test holds both checks and
  // lets them answer one at a time.
  auto listener = std::make_shared<CountingListener>();
  // Added and then released by its owner before the load is over, as a screen that closes would
  // be. The notice to the other listener must come all the same.
  auto closed = std::make_shared<CountingListener>();
  manager->addListener(listener);
  manager->addListener(closed);
  closed.reset();
  checker->hold = true;
  checker->results.insert_or_assign("smb://h/down", ShareCheckResult(ShareConnectionError{Kind::shareConnectionError}));
  manager->load(ShareManager::ShareList{serverShare({ShareProtocol::smb, "smb://h/up", "u", "pw", false}),
                                        serverShare({ShareProtocol::smb, "smb://h/down", "u", "pw", false})});
  // One of two checks has answered. Even five seconds later there is no notice, because the delay
  // has not begun while a check is open.
  checker->answerNext();
  pump();
  platform::RunLoop::main().advance(platform::Seconds(5));
  EXPECT_EQ(listener->calls, 0);
  checker->answerNext();
  pump();
  // One millisecond short of a second there is still nothing, and the next millisecond brings the
  // call. That pins the delay on both sides.
  platform::RunLoop::main().advance(platform::Seconds(0.999));
  EXPECT_EQ(listener->calls, 0);
  platform::RunLoop::main().advance(platform::Seconds(0.001));
  EXPECT_EQ(listener->calls, 1);

  // Both shares were checked, and an unreachable one keeps its failed result: no result at all
  // would mean not checked yet.
  EXPECT_TRUE(manager->shares()[0]->reachable());
  EXPECT_FALSE(manager->shares()[1]->reachable());
  ASSERT_TRUE(manager->shares()[1]->connectionCheckResult());
  EXPECT_FALSE(manager->shares()[1]->connectionCheckResult()->ok());
}

// With nothing stored there is no check and so no last answer that could start the delay. The load
// has to start it itself, or listeners would wait for a notice that never comes.
TEST_F(ShareManagerTest, ALoadWithoutSharesStillTellsTheListeners) {
  auto listener = std::make_shared<CountingListener>();
  manager->addListener(listener);
  manager->load(std::nullopt);
  pump();
  EXPECT_EQ(listener->calls, 0);
  platform::RunLoop::main().advance(ShareManager::kListenerDelay);
  EXPECT_EQ(listener->calls, 1);
}

// ---- How many checks run at once --------------------------------------------------------------

/// `count` server shares of `protocol` on one host, named "<prefix>N".
ShareManager::ShareList manyShares(ShareProtocol protocol, int count, const std::string& prefix) {
  ShareManager::ShareList shares;
  const std::string scheme = protocol == ShareProtocol::smb ? "smb://" : "https://";
  for (int i = 0; i < count; ++i) {
    shares.push_back(serverShare({protocol, scheme + "h.test/" + prefix + std::to_string(i), "u", "pw", false}));
  }
  return shares;
}

/// The held checks by protocol: {SMB, WebDAV}.
std::pair<std::size_t, std::size_t> heldByProtocol(FakeChecker& checker) {
  // The checker notes each check when it starts and answers the held ones oldest first, so those
  // still held are the last entries of checked. With 10 started and 4 held, the loop begins at
  // index 6. Answering in another order would make this count wrong.
  std::lock_guard lock(checker.mutex);
  std::size_t smb = 0;
  for (std::size_t i = checker.checked.size() - checker.held.size(); i < checker.checked.size(); ++i) {
    if (checker.checked[i]->shareProtocol() == ShareProtocol::smb) ++smb;
  }
  return {smb, checker.held.size() - smb};
}

// The two kinds have a limit each. All SMB shares come first in the list, so with one common limit
// they would fill it and no WebDAV check would be running at the start.
TEST_F(ShareManagerTest, ALongListIsCheckedAFewAtATimeOfEachKindEachShareOnce) {
  constexpr int kEach = 25;
  constexpr auto kAtOnce = ShareCheckQueue::kChecksAtOnce;
  auto listener = std::make_shared<CountingListener>();
  manager->addListener(listener);
  checker->hold = true;
  auto shares = manyShares(ShareProtocol::smb, kEach, "smb");
  for (auto& share : manyShares(ShareProtocol::webDAV, kEach, "dav")) shares.push_back(share);
  manager->load(shares);
  EXPECT_EQ(heldByProtocol(*checker), std::make_pair(kAtOnce, kAtOnce));
  // Counts the checks that wait as well as those that run: 50 here, though no more than twice
  // kAtOnce have started.
  EXPECT_EQ(manager->unfinishedChecks(), 2u * kEach);

  // Held checks answer oldest first: each answer lets the next of its kind start.
  std::size_t mostSMB = 0;
  std::size_t mostWebDAV = 0;
  // The counts are taken before each answer, when the next checks have already moved up, so the
  // two maxima show whether the limit was ever passed and whether it was reached.
  while (!checker->held.empty()) {
    const auto [smb, webDAV] = heldByProtocol(*checker);
    mostSMB = std::max(mostSMB, smb);
    mostWebDAV = std::max(mostWebDAV, webDAV);
    checker->answerNext();
    pump();
  }
  EXPECT_EQ(mostSMB, kAtOnce);
  EXPECT_EQ(mostWebDAV, kAtOnce);
  EXPECT_EQ(manager->unfinishedChecks(), 0u);
  std::set<std::string> checked;
  for (const auto& copy : checker->checked) checked.insert(copy->path());
  // 50 checks in all and 50 different paths: together that means each share was checked exactly
  // once.
  EXPECT_EQ(checker->checked.size(), 2u * kEach);
  EXPECT_EQ(checked.size(), 2u * kEach) << "a share was checked twice";
  for (const auto& share : manager->shares()) EXPECT_TRUE(share->reachable()) << share->path();
  platform::RunLoop::main().advance(ShareManager::kListenerDelay);
  EXPECT_EQ(listener->calls, 1);
}

// The list is far longer than the number of checks that run at once, and it is loaded twice with
// the same share objects. Results left from the first load must neither save a share its check nor
// count as an answer for the second.
TEST_F(ShareManagerTest, EveryShareOfALongListIsCheckedAtEachLoadAndTheLoadToldOnceTheLastAnswered) {
  constexpr int kShares = 130;
  auto listener = std::make_shared<CountingListener>();
  manager->addListener(listener);
  // Down, all but one (a share that is up now is saved at its answer).
  for (int i = 0; i < kShares; ++i) {
    if (i == kShares - 1) continue;
    checker->results.insert_or_assign("https://h.test/dav" + std::to_string(i),
                                      ShareCheckResult(ShareConnectionError{Kind::shareConnectionError}));
  }
  const auto shares = manyShares(ShareProtocol::webDAV, kShares, "dav");
  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE("load " + std::to_string(load));
    checker->hold = true;
    manager->load(shares);
    // Every answer but the last: the listeners hear nothing yet.
    while (manager->unfinishedChecks() > 1) {
      // Stops with one check still open. The advance after the loop would bring the notice if the
      // load counted as finished too early, so the count must still be that of the loads before.
      checker->answerNext();
      pump();
    }
    platform::RunLoop::main().advance(ShareManager::kListenerDelay);
    EXPECT_EQ(listener->calls, load - 1);
    checker->answerNext();
    pump();
    platform::RunLoop::main().advance(ShareManager::kListenerDelay);
    EXPECT_EQ(listener->calls, load);
    // The checker's list grows over both loads, 130 entries and then 260, while the set of paths
    // stays at 130.
    EXPECT_EQ(checker->count(), static_cast<std::size_t>(load * kShares));
    std::set<std::string> checked;
    for (const auto& copy : checker->checked) checked.insert(copy->path());
    EXPECT_EQ(checked.size(), static_cast<std::size_t>(kShares)) << "a share was left out";
    for (int i = 0; i < kShares; ++i) {
      const auto& share = *manager->shares()[static_cast<std::size_t>(i)];
      ASSERT_TRUE(share.connectionCheckResult()) << i;
      EXPECT_EQ(share.reachable(), i == kShares - 1) << i;
    }
  }
}

// A share that names no user cannot be signed in to: a load tells it so at once, as its check
// would, without asking a checker; the list is saved once for all such shares, however many, and
// the shares that name a user are checked as ever.
TEST_F(ShareManagerTest, SharesThatNameNoUserAreToldInvalidWithoutACheckAndSavedOnce) {
  // Large enough that a save for each share would stand out: 501 saves in place of the two
  // expected.
  constexpr int kWithoutUser = 500;
  ShareManager::ShareList shares;
  for (int i = 0; i < kWithoutUser; ++i) {
    // Stored as reachable by an earlier run: each one's answer is due to be saved.
    auto share = userShare("h.test/none" + std::to_string(i), std::nullopt, ShareProtocol::smb);
    // A share that changes from reachable to invalid has something new to store. If it were
    // unreachable already, there might be nothing to save and the count of saves would prove
    // little.
    share->setReachable(true);
    shares.push_back(share);
    // Adds a share with a user at 0, 100, 200, 300 and 400. These five and the one with an empty
    // name are the six that are really checked.
    if (i % 100 == 0) shares.push_back(userShare("h.test/user" + std::to_string(i), "u", ShareProtocol::smb));
  }
  // An empty name is a name: that share is checked.
  shares.push_back(userShare("h.test/empty", "", ShareProtocol::webDAV));
  storeShares(shares);
  auto listener = std::make_shared<CountingListener>();
  manager->addListener(listener);
  checker->hold = true;
  // The file provider is signalled at each save, so the number of signals stands in for the number
  // of saves. Storing the list above has added its own, hence the count is taken here.
  const auto saves = fileProvider.signals().size();
  manager->load(std::nullopt);
  pump();
  EXPECT_EQ(fileProvider.signals().size(), saves + 2) << "the load's own save, and one for the shares without a user";
  EXPECT_EQ(manager->unfinishedChecks(), 6u);
  while (!checker->held.empty()) {
    checker->answerNext();
    pump();
  }
  std::set<std::string> checked;
  for (const auto& copy : checker->checked) checked.insert(copy->path());
  EXPECT_EQ(checked, (std::set<std::string>{"h.test/user0", "h.test/user100", "h.test/user200", "h.test/user300",
                                            "h.test/user400", "h.test/empty"}));
  ASSERT_EQ(manager->shares().size(), shares.size());
  for (const auto& share : manager->shares()) {
    ASSERT_TRUE(share->connectionCheckResult()) << share->path();
    // Asks whether there is a name, not whether it is empty, so the share with the name "" belongs
    // with those that were checked and found reachable.
    if (share->username()) {
      EXPECT_TRUE(share->reachable()) << share->path();
      continue;
    }
    EXPECT_FALSE(share->reachable()) << share->path();
    ASSERT_FALSE(share->connectionCheckResult()->ok()) << share->path();
    EXPECT_EQ(share->connectionCheckResult()->error().kind, Kind::shareConfigurationInvalid) << share->path();
  }
  platform::RunLoop::main().advance(ShareManager::kListenerDelay);
  EXPECT_EQ(listener->calls, 1);
}

// A check that has started is left to finish, while one still waiting for its turn is dropped
// along with its share.
TEST_F(ShareManagerTest, ANewerLoadDropsTheWaitingChecksOfTheSharesItReplaced) {
  constexpr auto kAtOnce = ShareCheckQueue::kChecksAtOnce;
  auto listener = std::make_shared<CountingListener>();
  manager->addListener(listener);
  checker->hold = true;
  manager->load(manyShares(ShareProtocol::smb, 30, "old"));
  ASSERT_EQ(checker->count(), kAtOnce);
  // A refresh while the first load's checks run: its shares replace the old ones.
  manager->load(manyShares(ShareProtocol::smb, 2, "new"));
  // The old checks under way plus the two new ones. The other shares of the first 30 were still
  // waiting and no longer count.
  EXPECT_EQ(manager->unfinishedChecks(), kAtOnce + 2);
  while (!checker->held.empty()) {
    checker->answerNext();
    pump();
  }
  std::vector<std::string> checked;
  for (const auto& copy : checker->checked) checked.push_back(copy->path());
  ASSERT_EQ(checked.size(), kAtOnce + 2) << "a dropped share was checked";
  // checked is in the order of starting: the old checks fill the first kAtOnce places, and the new
  // shares follow in the order of their list.
  EXPECT_EQ(checked[kAtOnce], "smb://h.test/new0");
  EXPECT_EQ(checked[kAtOnce + 1], "smb://h.test/new1");
  for (const auto& share : manager->shares()) EXPECT_TRUE(share->connectionCheckResult()) << share->path();
  // Only the newer load is announced, once its own checks have answered.
  platform::RunLoop::main().advance(ShareManager::kListenerDelay);
  // The first load never gets a notice of its own: its shares are no longer shown, and the old
  // checks that do answer must not count towards the newer load.
  EXPECT_EQ(listener->calls, 1);
}

TEST_F(ShareManagerTest, AUserShareRemovedWhileItsCheckWaitsIsNotChecked) {
  constexpr auto kAtOnce = ShareCheckQueue::kChecksAtOnce;
  // The test needs room for one share more than can be checked at once. If the user's list could
  // not hold that many, the last add would be refused and no check would ever wait.
  static_assert(kAtOnce < ShareManager::kMaximumShares);
  checker->hold = true;
  // These shares take up every place in the queue, so the check of the next one has to wait.
  for (std::size_t i = 0; i < kAtOnce; ++i)
    manager->addOrUpdate(userShare("h.test/" + std::to_string(i), "u"), nullptr);
  std::vector<ShareManager::SharePtr> completions;
  manager->addOrUpdate(userShare("h.test/waiting", "u"),
                       [&](const ShareManager::SharePtr& share) { completions.push_back(share); });
  ASSERT_EQ(manager->shares().size(), kAtOnce + 1);
  // The waiting share was added last and so stands at position kAtOnce.
  ASSERT_TRUE(manager->remove(kAtOnce));
  // The completion is called right at the removal, with no share, and not when the turn of the
  // check would have come; whoever waits for it is not left hanging.
  EXPECT_EQ(completions, std::vector<ShareManager::SharePtr>{nullptr});
  while (!checker->held.empty()) {
    checker->answerNext();
    pump();
  }
  EXPECT_EQ(checker->count(), kAtOnce);
}

// Resting is for the programs that carry out the SMB checks. The idle time starts when the last
// check has answered, a new check starts it again, and no rest is due while a check is open.
TEST_F(ShareManagerTest, TheSMBCheckerRestsWhenTheChecksHaveBeenIdleAWhileAndAtTheUsersEnd) {
  auto& loop = platform::RunLoop::main();
  const auto idle = ShareManager::kCheckProgramsIdleEnd;
  const platform::Seconds aMoment(0.5);
  manager->load(manyShares(ShareProtocol::smb, 6, "smb"));
  pump();
  loop.advance(idle - aMoment);
  EXPECT_EQ(checker->rests, 0);
  // Another check before the time is up: the idle time counts from its answer.
  manager->checkConnection(manager->shares().front(), nullptr);
  pump();
  loop.advance(idle - aMoment);
  EXPECT_EQ(checker->rests, 0);
  loop.advance(aMoment);
  EXPECT_EQ(checker->rests, 1);
  loop.advance(2 * idle);
  EXPECT_EQ(checker->rests, 1) << "once per idle spell";

  // Not while a check is under way, however long it takes.
  checker->hold = true;
  manager->checkConnection(manager->shares().front(), nullptr);
  // Twice the idle time passes with the check held. A rest now would take away the program that
  // the check depends on.
  loop.advance(2 * idle);
  EXPECT_EQ(checker->rests, 1);
  checker->answerNext();
  pump();
  loop.advance(idle);
  EXPECT_EQ(checker->rests, 2);

  // The user's end: at once, whatever the idle time.
  session->lifetime = UserLifetime::make();
  // Made after the lifetime was set, so that this manager belongs to the user who ends in the next
  // line.
  auto usersManager = makeManager();
  session->lifetime->end();
  EXPECT_EQ(checker->rests, 3);
}

// A result is stored when it changes whether the share is reachable. The first failure turns true
// into false and is saved; the second finds false already and costs no save.
TEST_F(ShareManagerTest, AShareThatStaysUnreachableIsSavedOnce) {
  auto share = userShare("h.test/a", "u");
  share->setNewPassword("pw");
  share->setReachable(true);
  checker->results.insert_or_assign("h.test/a", ShareCheckResult(ShareConnectionError{Kind::shareConnectionError}));
  manager->setShares({share});
  const auto signals = [&] { return fileProvider.signals().size(); };
  manager->checkConnection(share, nullptr);
  pump();
  EXPECT_EQ(signals(), 1u) << "reachable before: saved";
  manager->checkConnection(share, nullptr);
  pump();
  EXPECT_EQ(signals(), 1u) << "still unreachable: not saved";
}

// The checks answer from several threads at the same moment, which is when answers recorded off
// the main thread could overwrite each other in the stored list.
TEST_F(ShareManagerTest, ChecksAnsweringAtOnceAreRecordedOneAfterAnotherOnTheMainThread) {
  constexpr std::size_t kShares = ShareManager::kMaximumShares;
  constexpr std::size_t kAtOnce = ShareCheckQueue::kChecksAtOnce;
  platform::ConcurrentQueue background("checks", kShares);
  // The checks under way wait until all of them have started, then answer together from their
  // threads; the last one alone.
  std::barrier together(static_cast<std::ptrdiff_t>(kAtOnce));
  class TogetherChecker final : public WebDAVConnectionChecker {
   public:
    explicit TogetherChecker(std::barrier<>& together) : together_(together) {}
    void check(std::shared_ptr<const Share>, std::shared_ptr<CheckStop>, Completion completion) override {
      // Counts the starts and lets just the first kAtOnce wait for each other. A barrier begins a
      // new round once it is full, so a later check that waited here would find no partners and
      // never answer.
      if (++started_ <= kAtOnce) together_.arrive_and_wait();
      completion(true);
    }

   private:
    std::barrier<>& together_;
    // Atomic because check runs on several threads at once, and two of them must not both take the
    // same number.
    std::atomic<std::size_t> started_ = 0;
  };
  // Built here and not by the fixture's helper, since the test needs a queue with real threads: on
  // a single thread the first check would wait at the barrier for ever.
  auto concurrent = std::make_shared<ShareManager>(
      dataSource, checker, std::make_shared<TogetherChecker>(together),
      ShareManager::Environment{.session = session,
                                .credentials = KeychainAccessor::shared(),
                                .background = &background,
                                .fileProvider = &fileProvider,
                                .appGroupDefaultsSupplier = [this] { return openDefaults(); }});
  auto listener = std::make_shared<CountingListener>();
  concurrent->addListener(listener);
  ShareManager::ShareList shares;
  for (std::size_t i = 0; i < kShares; ++i) shares.push_back(userShare("h.test/" + std::to_string(i), "u"));
  storeShares(shares);
  concurrent->load(std::nullopt);

  auto allReachable = [&] {
    for (const auto& share : concurrent->shares()) {
      if (!share->reachable()) return false;
    }
    return true;
  };
  // Waits for the condition with a limit of 30 seconds. The answers come from other threads, so a
  // plain pump could find the loop idle before they have arrived.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(allReachable, platform::Seconds(30)));
  platform::RunLoop::main().advance(ShareManager::kListenerDelay);
  EXPECT_EQ(listener->calls, 1);
  // Read from the store and not from memory: an answer lost between two saves would leave its
  // share with reachable still false there.
  const auto list = storedList();
  ASSERT_EQ(list.size(), kShares);
  for (const auto& entry : list) {
    EXPECT_EQ(entry.getIf<Share::Dictionary>()->at("reachable"), platform::PropertyList(true));
  }
}

/// A host that takes connections and never answers; its connections end with it.
class SilentHost {
 public:
  // The thread is started in the body, when all members exist. In the initialiser list it could
  // run before mutex_ and held_ are built, as they are declared after thread_.
  SilentHost() {
    thread_ = std::thread([this] {
      for (int client; (client = ::accept(listener_.fd(), nullptr, nullptr)) >= 0;) {
        std::lock_guard lock(mutex_);
        // Keeping the descriptor keeps the connection open. A client gets neither data nor an end,
        // which is what makes its check hang.
        held_.push_back(client);
      }
    });
  }
  // The order matters: the shutdown makes the blocked accept fail, which ends the loop; the join
  // then waits for the thread; after that nobody else touches held_, so the connections can be
  // closed without the lock. Closing them is what lets the waiting clients go on.
  ~SilentHost() {
    ::shutdown(listener_.fd(), SHUT_RDWR);
    thread_.join();
    for (int client : held_) ::close(client);
  }
  int port() const { return listener_.port(); }
  // Takes the lock because the accepting thread may be adding a connection at the same time.
  std::size_t connections() {
    std::lock_guard lock(mutex_);
    return held_.size();
  }

 private:
  platform::testing::LoopbackListener listener_{16};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<int> held_;
};

// Checks of a host that never answers block their threads for a long time. The video export uses
// the background queue, so it can end promptly only if the SMB checks run on a queue of their own.
TEST_F(ShareManagerTest, SMBChecksOfASilentHostHoldUpNoOtherBackgroundWork) {
  // The real SMB check, counting the checks that answered.
  class CountingChecker final : public SMBConnectionChecker {
   public:
    void check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop, Completion completion) override {
      // The real check does the work, and the result is passed on unchanged. The count goes up
      // before the completion runs, so whoever sees a check as finished also sees it counted.
      real_.check(std::move(share), std::move(stop), [this, completion](ShareCheckResult result) {
        ++answered;
        completion(std::move(result));
      });
    }
    std::atomic<int> answered = 0;

   private:
    DefaultSMBConnectionChecker real_{KeychainAccessor::shared()};
  };
  auto smb = std::make_shared<CountingChecker>();
  // Held by pointer so that the test can end the host while the checks are still connected to it.
  auto silent = std::make_unique<SilentHost>();
  // The process's own queues.
  auto checking = std::make_shared<ShareManager>(
      dataSource, smb, std::make_shared<FakeWebDAVChecker>(checker),
      ShareManager::Environment{.session = session,
                                .credentials = KeychainAccessor::shared(),
                                .fileProvider = &fileProvider,
                                .appGroupDefaultsSupplier = [this] { return openDefaults(); }});
  ShareManager::ShareList shares;
  // The six shares differ only in their path and all lead to the one silent host.
  for (int i = 0; i < 6; ++i) {
    auto share = userShare("smb://127.0.0.1:" + std::to_string(silent->port()) + "/share" + std::to_string(i), "u",
                           Share::ShareProtocol::smb);
    share->setNewPassword("pw");
    shares.push_back(std::move(share));
  }
  checking->load(std::move(shares));
  // The camera's video export, on the background queue.
  const auto recording = scratch / "recording.mov";
  ASSERT_FALSE(platform::media::MovieFile::write(recording, platform::media::MediaTime::fromSeconds(3, 600)));
  auto exporter = platform::media::AssetExportSession::create(
      platform::media::Asset(*platform::URL::fileURLWithPath(recording.string())),
      platform::media::AssetExportSession::presetHighestQuality);
  ASSERT_TRUE(exporter);
  exporter->setOutputURL(platform::URL::fileURLWithPath((scratch / "exported.mp4").string()));
  platform::testing::CompletionWaiter<int> exported(platform::Seconds(120));
  // The count is read inside the export's callback, at the moment the export ends. Read after the
  // wait, it could include checks that answered in between.
  exporter->exportAsynchronously([smb, done = exported.callback()] { done(smb->answered); });
  const auto answeredBeforeTheExport = exported.wait();
  ASSERT_TRUE(answeredBeforeTheExport) << "the export did not end";
  EXPECT_EQ(exporter->status(), platform::media::AssetExportSession::Status::completed);
  EXPECT_EQ(std::get<0>(*answeredBeforeTheExport), 0) << "the export waited for checks of the silent host";
  // Shows that the checks were really still open when the export ended; without this, a zero count
  // could also mean that they had never been started.
  EXPECT_GT(ShareManager::smbCheckQueue().unfinishedCount(), 0u);

  // Once the host goes, the checks end at once, and those that waited their turn follow.
  silent.reset();
  // Closing the host's connections ends the running checks, and the waiting ones then find nobody
  // listening. The long limit only guards against a hang.
  EXPECT_TRUE(
      platform::RunLoop::main().runUntil([&] { return checking->unfinishedChecks() == 0; }, platform::Seconds(120)));
  EXPECT_EQ(smb->answered, 6);
}

// ---- The share's user leaves ------------------------------------------------------------------

TEST_F(ShareManagerTest, ChecksOfAUserWhoLeftAnswerOnceWithNoShareAndRecordAndAnnounceNothing) {
  // Three checks are under way when the user ends, and all of them still answer afterwards. A
  // caller who passed a completion hears once, with no share; the results themselves are thrown
  // away.
  session->lifetime = UserLifetime::make();
  auto listener = std::make_shared<CountingListener>();
  manager->addListener(listener);
  std::vector<ShareManager::SharePtr> completions;
  const auto record = [&](const ShareManager::SharePtr& checked) { completions.push_back(checked); };
  // The load's two checks and one of a share screen are under way when the user leaves.
  checker->hold = true;
  manager->load(ShareManager::ShareList{userShare("h.test/a", "u"), userShare("h.test/b", "u")});
  // The same share is being checked for the load as well. This second check has a completion, and
  // the two of the load have none, so one entry is expected in completions.
  manager->checkConnection(manager->shares().front(), record);
  ASSERT_EQ(checker->count(), 3u);
  session->lifetime->end();
  for (int i = 0; i < 3; ++i) checker->answerNext();
  pump();
  platform::RunLoop::main().advance(ShareManager::kListenerDelay);
  EXPECT_EQ(completions, std::vector<ShareManager::SharePtr>{nullptr});
  EXPECT_EQ(listener->calls, 0);
  for (const auto& share : manager->shares()) EXPECT_FALSE(share->connectionCheckResult()) << share->path();

  // A check asked for after the end asks no server.
  manager->checkConnection(manager->shares().front(), record);
  // The completion still has to come, with no share, or the caller would wait for ever; the
  // checker's count stays at 3.
  pump();
  EXPECT_EQ(checker->count(), 3u);
  EXPECT_EQ(completions, (std::vector<ShareManager::SharePtr>{nullptr, nullptr}));
}

TEST_F(ShareManagerTest, TheLogoutsCleanUpStopsTheChecksUnderWay) {
  session->lifetime = UserLifetime::make();
  checker->hold = true;
  manager->load(ShareManager::ShareList{userShare("h.test/a", "u"), userShare("h.test/b", "u")});
  ASSERT_EQ(checker->count(), 2u);
  // Called while the user's lifetime is still running. The stops must be set by this call, because
  // a check that went on could still use a password whose item is about to be deleted.
  manager->itemsCleared();
  for (const auto& stop : checker->stops) EXPECT_TRUE(stop->stopped()) << "before the user's end";
  session->lifetime->end();
  // The held checks answer after both the stop and the end, and these late answers must be
  // harmless.
  for (int i = 0; i < 2; ++i) checker->answerNext();
  pump();
}

// ---- Adding, removing, editing ----------------------------------------------------------------

TEST_F(ShareManagerTest, TheSixthShareAndAnyAddToAManagedListAreRefused) {
  // Counts the completions of the adds that were accepted. The sixth add and the one to the
  // managed list are refused without calling theirs, so the count ends at five.
  int completions = 0;
  for (int i = 0; i < 6; ++i) {
    manager->addOrUpdate(userShare("h.test/" + std::to_string(i), "u"), [&](const auto&) { ++completions; });
  }
  pump();
  EXPECT_EQ(manager->shares().size(), 5u);
  EXPECT_EQ(completions, 5);
  EXPECT_EQ(storedList().size(), 5u);

  // The managed list has one share and so plenty of room: the add that follows is refused because
  // the list is managed, not because it is full.
  manager->load(ShareManager::ShareList{serverShare({ShareProtocol::smb, "smb://h/s", "u", "pw", false})});
  manager->addOrUpdate(userShare("h.test/late", "u"), [&](const auto&) { ++completions; });
  pump();
  EXPECT_EQ(paths(manager->shares()), std::vector<std::string>{"smb://h/s"});
  EXPECT_EQ(completions, 5);
}

// Three kinds of share at positions 0, 1 and 2: one with an item of its own, one that uses the
// login credential, and one from the server. They differ in whether they may be removed and in
// what goes with them.
TEST_F(ShareManagerTest, RemovesUserSharesByPositionWithTheirOwnItemOnly) {
  storePassword(kSso, "login-pw");
  auto own = userShare("h.test/own", "bob");
  own->setNewPassword("own-pw");
  auto sso = userShare("h.test/sso", "Alice");
  sso->setUseSingleSignOn(true);
  auto managed = serverShare({ShareProtocol::smb, "smb://h/s", "u", "managed-pw", false});
  manager->setShares({own, sso, managed});
  manager->save();
  // Saving is what writes the new password into an item and gives the share its id, so the id is
  // read after save.
  const auto ownItem = *own->passwordId();
  ASSERT_EQ(keychainPassword(ownItem), "own-pw");

  // Position 3 is past the end and position 2 is a managed share; both are refused, and the
  // managed password stays.
  EXPECT_FALSE(manager->remove(3));
  EXPECT_FALSE(manager->remove(2));
  EXPECT_EQ(keychainPassword(*managed->passwordId()), "managed-pw");

  // Removed from the back, so that the share with its own item is still at position 0 for the next
  // call.
  EXPECT_TRUE(manager->remove(1));
  EXPECT_EQ(keychainPassword(kSso), "login-pw") << "the user's credential serves other shares";
  EXPECT_TRUE(manager->remove(0));
  EXPECT_FALSE(keychainPassword(ownItem));
  EXPECT_EQ(paths(manager->shares()), std::vector<std::string>{"smb://h/s"});
  EXPECT_EQ(paths(manager->persistedShares()), std::vector<std::string>{"smb://h/s"});
}

// EditRow names EditTest in the type of a function, and EditTest has EditRow as its parameter, so
// one of them must be declared ahead. A reference in a signature needs no more than that.
class EditTest;

struct EditRow {
  std::string name;
  // Makes the share when the test runs. The edits change it, so a ready-made share in the row
  // would be altered by the test that uses it.
  std::function<std::shared_ptr<Share>(ShareManagerTest&)> share;
  // In order: path, protocol, user name, password and single sign-on. A path of nullopt leaves the
  // path as it is.
  ShareManager::ShareEdits edits;
  // Whether the edit counts as a change. A change is both saved and checked again; without one,
  // neither happens.
  bool saved;
  std::function<void(EditTest&, const Share&)> expect;
};

void PrintTo(const EditRow& row, std::ostream* os) { *os << row.name; }

// The rows' lambdas are not members of the fixture, so they reach the keychain helpers through
// these public functions.
class EditTest : public ShareManagerTest, public ::testing::WithParamInterface<EditRow> {
 public:
  std::optional<std::string> password(const std::string& account) { return keychainPassword(account); }
  void store(const std::string& account, const std::string& value) { storePassword(account, value); }
};

// Carries only the id of its item. The test puts the password "own-pw" under that id before it
// applies the edits.
std::shared_ptr<Share> savedUserShare(ShareManagerTest&) {
  auto share = std::make_shared<Share>(ShareProtocol::webDAV, "h.test/dav", "bob");
  share->setPasswordId("ID-OWN");
  return share;
}

// Its id is the one of the login credential, so an edit that wrote a password under that id would
// change the user's sign-in for every share that relies on it.
std::shared_ptr<Share> singleSignOnUserShare(ShareManagerTest&) {
  auto share = std::make_shared<Share>(ShareProtocol::webDAV, "h.test/dav", "Alice");
  share->setUseSingleSignOn(true);
  share->setPasswordId(std::string(kServerUrl) + "|Alice");
  return share;
}

TEST_P(EditTest, AppliesWhatTheScreenChanged) {
  const auto& row = GetParam();
  store("ID-OWN", "own-pw");
  store(kSso, "login-pw");
  auto share = row.share(*this);
  manager->setShares({share});
  int reloads = 0;
  // The completion must come once in every row, also when nothing changed or the share is managed,
  // because the screen waits for it.
  manager->applyEdits(share, row.edits, [&](const ShareManager::SharePtr&) { ++reloads; });
  pump();
  EXPECT_EQ(reloads, 1);
  // setShares does not save by itself, so a signal here can only come from the edit and the check
  // that follows it.
  EXPECT_EQ(!fileProvider.signals().empty(), row.saved);
  EXPECT_EQ(checker->count(), row.saved ? 1u : 0u);
  EXPECT_EQ(password(kSso), "login-pw") << "the single-sign-on credential is never touched";
  row.expect(*this, *share);
}

// The rows with a single change keep the other fields equal to what is stored, so the row shows
// the effect of that one field. A name or password that equals the stored one is no change: "bob"
// with "own-pw" saves nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, EditTest,
    ::testing::Values(EditRow{"NothingChanged",
                              savedUserShare,
                              {"h.test/dav", ShareProtocol::webDAV, "bob", "own-pw", false},
                              false,
                              [](auto&, const Share& s) { EXPECT_EQ(s.passwordId(), "ID-OWN"); }},
                      EditRow{"Protocol",
                              savedUserShare,
                              {std::nullopt, ShareProtocol::smb, "bob", "own-pw", false},
                              true,
                              [](auto&, const Share& s) { EXPECT_EQ(s.shareProtocol(), ShareProtocol::smb); }},
                      EditRow{"Path",
                              savedUserShare,
                              {"h.test/other", ShareProtocol::webDAV, "bob", "own-pw", false},
                              true,
                              [](auto&, const Share& s) { EXPECT_EQ(s.path(), "h.test/other"); }},
                      EditRow{"EmptyPathKeepsThePath",
                              savedUserShare,
                              {"", ShareProtocol::webDAV, "bob", "own-pw", false},
                              false,
                              [](auto&, const Share& s) { EXPECT_EQ(s.path(), "h.test/dav"); }},
                      EditRow{"UserNameAndPassword",
                              savedUserShare,
                              {std::nullopt, ShareProtocol::webDAV, "carol", "new-pw", false},
                              true,
                              [](EditTest& t, const Share& s) {
                                EXPECT_EQ(s.username(), "carol");
                                // The new password goes into the item the share already had, so
                                // the id does not change along with the user name.
                                EXPECT_EQ(t.password("ID-OWN"), "new-pw");
                              }},
                      EditRow{"BothFieldsClearedKeepTheItem",
                              savedUserShare,
                              {std::nullopt, ShareProtocol::webDAV, "", "", false},
                              true,
                              [](EditTest& t, const Share& s) {
                                // An empty name field takes the name away, but an empty password
                                // field is not a password to store: the item keeps its old value.
                                EXPECT_FALSE(s.username());
                                EXPECT_EQ(t.password("ID-OWN"), "own-pw");
                              }},
                      EditRow{"SingleSignOnOn",
                              savedUserShare,
                              {std::nullopt, ShareProtocol::webDAV, "Alice", "login-pw", true},
                              true,
                              [](auto&, const Share& s) {
                                EXPECT_TRUE(s.useSingleSignOn());
                                // The share now points to the login credential itself, so a later
                                // change of that credential reaches it without a copy.
                                EXPECT_EQ(s.passwordId(), std::string(kServerUrl) + "|Alice");
                              }},
                      EditRow{"SingleSignOnOffWithAPasswordOfItsOwn",
                              singleSignOnUserShare,
                              {std::nullopt, ShareProtocol::webDAV, "bob", "bobs-pw", false},
                              true,
                              [](EditTest& t, const Share& s) {
                                EXPECT_FALSE(s.useSingleSignOn());
                                ASSERT_TRUE(s.passwordId());
                                // The id of the login credential contains a "|" between server and
                                // user. An id without one shows that the share got an item of its
                                // own.
                                EXPECT_EQ(s.passwordId()->find('|'), std::string::npos);
                                EXPECT_EQ(t.password(*s.passwordId()), "bobs-pw");
                              }},
                      EditRow{"SingleSignOnOffKeepsTheCredentialInAnItemOfItsOwn",
                              singleSignOnUserShare,
                              {std::nullopt, ShareProtocol::webDAV, "Alice", "login-pw", false},
                              true,
                              [](EditTest& t, const Share& s) {
                                ASSERT_TRUE(s.passwordId());
                                EXPECT_EQ(s.passwordId()->find('|'), std::string::npos);
                                // The name and password are the same as before, yet the password
                                // must be copied into a separate item. If the share kept the old
                                // id, removing or editing it later would work on the credential of
                                // the sign-in.
                                EXPECT_EQ(t.password(*s.passwordId()), "login-pw");
                              }},
                      EditRow{"FullyManagedShareStaysAsItIs",
                              [](ShareManagerTest&) {
                                // Both the share and its password come from the server. The edits
                                // differ from it in every field, so any field that was applied in
                                // spite of that would count as a change and be saved.
                                return Share::fromBrenvoldShare({ShareProtocol::smb, "smb://h/s", "u", "pw", false});
                              },
                              {"smb://other/s", ShareProtocol::webDAV, "x", "y", true},
                              false,
                              [](auto&, const Share& s) {
                                EXPECT_EQ(s.path(), "smb://h/s");
                                EXPECT_FALSE(s.useSingleSignOn());
                              }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brenvold::testing
