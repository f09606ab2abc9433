// SPDX-License-Identifier: Apache-2.0
#include "platform/security/Keychain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/foundation/FileManager.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/security/SecretServiceKeychain.h"

namespace platform::security {
namespace {

// Exercises keychains through their public calls: saving, reading, listing, updating, removing,
// finding accounts and moving items between scopes. A parameterised fixture puts one set of tests
// to an in-memory store and to a running Secret Service, gives each test its own service name and
// removes the items afterwards. Death tests use a fresh process to see what an unreachable service
// reports and whether changes made elsewhere are noticed. The remaining tests cover the in-memory
// store's order and bookkeeping, and how the environment chooses the shared keychain. Two small
// helpers turn text into item data and back.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// An item without data gives a marker text, so a comparison fails readably instead of
// dereferencing an empty optional.
std::string text(const std::optional<std::vector<std::uint8_t>>& data) {
  return data ? std::string(data->begin(), data->end()) : std::string("<no data>");
}

/// Whether scripts/with-services.sh started a Secret Service for the tests.
bool secretServiceRuns() {
  const char* flag = std::getenv("BRENVOLD_SECRET_SERVICE");
  return flag && std::string(flag) == "1";
}

enum class Backend { inMemory, secretService };
// googletest finds this by argument-dependent lookup and uses it to name the parameter in failure
// messages, so it must stay in the namespace of Backend.
void PrintTo(Backend backend, std::ostream* os) {
  *os << (backend == Backend::inMemory ? "in-memory" : "Secret Service");
}

/// The same behaviour is asked of both backends; the Secret Service one runs against the real
/// daemon that scripts/with-services.sh starts.
class KeychainBackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::secretService) {
      if (!secretServiceRuns()) {
        // FAIL returns from SetUp with keychain still null; googletest then leaves out the test
        // body but still runs TearDown. A run without the daemon therefore shows as failed and not
        // as passed.
        FAIL() << "These tests need a running Secret Service: run them through scripts/with-services.sh "
                  "(it starts a private D-Bus session with an unlocked gnome-keyring and sets "
                  "BRENVOLD_SECRET_SERVICE=1).";
      }
      keychain = std::make_shared<SecretServiceKeychain>(kHomeA);
    } else {
      keychain = std::make_shared<InMemoryKeychain>(kHomeA);
    }
    // Test programs run in parallel against one daemon: every test gets its own service name.
    static std::atomic<int> counter{0};
    // The process id keeps parallel programs apart, and the counter keeps tests within one program
    // apart. The first test of process 4711 could get
    // "brenvold-test-4711-KeepsBytesThatAreNotText/InMemory-0".
    service = "brenvold-test-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(counter++);
  }
  void TearDown() override {
    // Null when SetUp gave up before choosing a backend.
    if (!keychain) return;
    // A removal reaches one scope only, so each scope the fixture's tests use is swept in turn.
    // The status is ignored, because finding nothing to remove is normal here. Items a test stores
    // under another service name are not covered, and the test has to remove those itself.
    for (const auto& scope :
         {std::optional<std::string>(), std::optional<std::string>(kHomeA), std::optional<std::string>(kHomeB)}) {
      keychain->withScope(scope)->remove({service, std::nullopt, std::nullopt});
    }
  }

  static constexpr const char* kHomeA = "/data/home-a";
  static constexpr const char* kHomeB = "/data/home-b";

  // Works in scope kHomeA; tests reach the other scopes through withScope. It stays null when
  // SetUp fails.
  std::shared_ptr<Keychain> keychain;
  std::string service;
};

TEST_P(KeychainBackendTest, SavesReadsUpdatesListsAndDeletes) {
  KeychainItem item;
  EXPECT_EQ(keychain->copyMatching({service, "alice", std::nullopt}, item).status, kKeychainItemNotFound);

  ASSERT_TRUE(keychain->add({service, "alice", std::nullopt}, bytes("first")).ok());
  ASSERT_TRUE(keychain->copyMatching({service, "alice", std::nullopt}, item).ok());
  EXPECT_EQ(item.service, service);
  EXPECT_EQ(item.account, "alice");
  EXPECT_EQ(item.accessGroup, std::nullopt);
  EXPECT_EQ(text(item.data), "first");

  // Adding never overwrites: the same service, account and group a second time is refused, and a
  // value changes only through update.
  EXPECT_EQ(keychain->add({service, "alice", std::nullopt}, bytes("again")).status, kKeychainDuplicateItem);
  ASSERT_TRUE(keychain->update({service, "alice", std::nullopt}, bytes("second")).ok());
  ASSERT_TRUE(keychain->copyMatching({service, "alice", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "second");

  ASSERT_TRUE(keychain->add({service, "bob", "group.files"}, bytes("")).ok());
  ASSERT_TRUE(keychain->copyMatching({service, "bob", "group.files"}, item).ok());
  EXPECT_EQ(text(item.data), "");
  // A group named in the query must match, so bob's item in "group.files" is not an answer for
  // another group.
  EXPECT_EQ(keychain->copyMatching({service, "bob", "group.other"}, item).status, kKeychainItemNotFound);

  std::vector<KeychainItem> items;
  // A field left as nullopt matches anything, so this lists both alice, who has no group, and bob,
  // who has one.
  ASSERT_TRUE(keychain->copyAllMatching({service, std::nullopt, std::nullopt}, items).ok());
  ASSERT_EQ(items.size(), 2u);
  for (const auto& listed : items) {
    EXPECT_EQ(listed.service, service);
    EXPECT_FALSE(listed.data.has_value()) << "a listing carries no secrets";
  }
  // The vector still holds two items from the listing before. The size of 1 below shows that a
  // listing replaces the content; appending would give 3.
  ASSERT_TRUE(keychain->copyAllMatching({service, std::nullopt, "group.files"}, items).ok());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].account, "bob");

  EXPECT_TRUE(keychain->remove({service, "alice", std::nullopt}).ok());
  // Removing what is not there is reported as not found, not as success.
  EXPECT_EQ(keychain->remove({service, "alice", std::nullopt}).status, kKeychainItemNotFound);
  EXPECT_EQ(keychain->copyMatching({service, "alice", std::nullopt}, item).status, kKeychainItemNotFound);
  EXPECT_EQ(keychain->update({service, "alice", std::nullopt}, bytes("x")).status, kKeychainItemNotFound);
  // Bob was stored in "group.files" and is asked for without a group here, which matches an item
  // of any group.
  ASSERT_TRUE(keychain->copyMatching({service, "bob", std::nullopt}, item).ok()) << "the other item is kept";
}

TEST_P(KeychainBackendTest, ServicesAndAccountsDoNotLeakIntoEachOther) {
  ASSERT_TRUE(keychain->add({service, "h|bob", std::nullopt}, bytes("bob's")).ok());
  ASSERT_TRUE(keychain->add({service + "-other", "h|bob", std::nullopt}, bytes("other service")).ok());
  KeychainItem item;
  // One name longer than the stored "h|bob" and one shorter: accounts are compared whole, so
  // neither a prefix nor an extension may match.
  EXPECT_EQ(keychain->copyMatching({service, "h|bob|x", std::nullopt}, item).status, kKeychainItemNotFound);
  EXPECT_EQ(keychain->copyMatching({service, "h|bo", std::nullopt}, item).status, kKeychainItemNotFound);
  ASSERT_TRUE(keychain->copyMatching({service, "h|bob", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "bob's");
  std::vector<KeychainItem> items;
  EXPECT_EQ(keychain->copyAllMatching({service + "-none", std::nullopt, std::nullopt}, items).status,
            kKeychainItemNotFound);
  EXPECT_TRUE(items.empty());
  // TearDown removes only items under the test's own service name, so this second one is cleared
  // here.
  keychain->remove({service + "-other", std::nullopt, std::nullopt});
}

TEST_P(KeychainBackendTest, KeepsBytesThatAreNotText) {
  // 0xFF and 0xFE never occur in UTF-8, and the zero byte would end a C string after one byte. A
  // backend that handled the data as text would lose or change some of it.
  const std::vector<std::uint8_t> raw{0xFF, 0x00, 0xFE, 'a'};
  ASSERT_TRUE(keychain->add({service, "raw", std::nullopt}, raw).ok());
  KeychainItem item;
  ASSERT_TRUE(keychain->copyMatching({service, "raw", std::nullopt}, item).ok());
  EXPECT_EQ(item.data, raw);
}

TEST_P(KeychainBackendTest, ReadsSeeEveryChangeAnotherKeychainObjectMakes) {
  // A second object on the same scope. Its changes do not pass through the first object, which
  // must notice them all the same.
  auto other = keychain->withScope(keychain->scope());
  KeychainItem item;
  // The miss is asked for twice so that a keychain which remembers absent items has the chance to
  // do so before the other object adds one.
  for (int read = 0; read < 2; ++read) {
    EXPECT_EQ(keychain->copyMatching({service, "alice", std::nullopt}, item).status, kKeychainItemNotFound);
  }
  ASSERT_TRUE(other->add({service, "alice", std::nullopt}, bytes("first")).ok());
  ASSERT_TRUE(keychain->copyMatching({service, "alice", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "first");
  ASSERT_TRUE(other->update({service, "alice", std::nullopt}, bytes("second")).ok());
  ASSERT_TRUE(keychain->copyMatching({service, "alice", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "second");
  // The item exists by now, but the group is still part of the question.
  EXPECT_EQ(keychain->copyMatching({service, "alice", "group.other"}, item).status, kKeychainItemNotFound);
  // Removes by service alone, so the first object must also notice a removal that did not name the
  // account.
  ASSERT_TRUE(other->remove({service, std::nullopt, std::nullopt}).ok());
  EXPECT_EQ(keychain->copyMatching({service, "alice", std::nullopt}, item).status, kKeychainItemNotFound);
}

TEST_P(KeychainBackendTest, EachScopeSeesItsOwnItemsAndNoOthers) {
  // Three views of one store: two data homes and the items stored without a scope.
  auto home = keychain->withScope(kHomeA);
  auto other = keychain->withScope(kHomeB);
  auto unscoped = keychain->withScope(std::nullopt);
  EXPECT_EQ(home->scope(), kHomeA);
  EXPECT_EQ(unscoped->scope(), std::nullopt);
  // The three values differ, so a read that strayed into another scope would show up as the wrong
  // text.
  const std::vector<std::pair<std::shared_ptr<Keychain>, std::string>> views{
      {home, "a's"}, {other, "b's"}, {unscoped, "old"}};
  for (const auto& [view, value] : views) {
    ASSERT_TRUE(view->add({service, "Device", std::nullopt}, bytes(value)).ok()) << value;
    // The same service and account were accepted once in every scope, so duplicates are judged
    // within a scope. The refused value must also leave no trace, which the next loop checks.
    EXPECT_EQ(view->add({service, "Device", std::nullopt}, bytes("again")).status, kKeychainDuplicateItem) << value;
  }
  for (const auto& [view, value] : views) {
    KeychainItem item;
    ASSERT_TRUE(view->copyMatching({service, "Device", std::nullopt}, item).ok()) << value;
    EXPECT_EQ(text(item.data), value);
    std::vector<KeychainItem> items;
    ASSERT_TRUE(view->copyAllMatching({service, std::nullopt, std::nullopt}, items).ok()) << value;
    // Three items now share this service name, one in each scope; a listing that ignored the scope
    // would count up to 3.
    EXPECT_EQ(items.size(), 1u) << value;
  }

  // A change or a removal in one scope leaves the others as they were.
  ASSERT_TRUE(home->update({service, "Device", std::nullopt}, bytes("a's new")).ok());
  ASSERT_TRUE(other->remove({service, std::nullopt, std::nullopt}).ok());
  // An update does not create a missing item, even though the same service and account still exist
  // in the two other scopes.
  EXPECT_EQ(other->update({service, "Device", std::nullopt}, bytes("x")).status, kKeychainItemNotFound);
  KeychainItem item;
  EXPECT_EQ(other->copyMatching({service, "Device", std::nullopt}, item).status, kKeychainItemNotFound);
  ASSERT_TRUE(home->copyMatching({service, "Device", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "a's new");
  ASSERT_TRUE(unscoped->copyMatching({service, "Device", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "old");
  ASSERT_TRUE(unscoped->remove({service, std::nullopt, std::nullopt}).ok());
  ASSERT_TRUE(home->copyMatching({service, "Device", std::nullopt}, item).ok())
      << "an unscoped removal takes no scoped item";
}

TEST_P(KeychainBackendTest, AnAccountIsFoundUnderAnyServiceAndOnlyInItsScope) {
  // Test programs share the daemon: the account is this test's own, as the service is.
  const std::string account = service + "-account";
  auto home = keychain->withScope(kHomeA);
  auto other = keychain->withScope(kHomeB);
  auto unscoped = keychain->withScope(std::nullopt);
  for (const auto& view : {home, other, unscoped}) EXPECT_EQ(view->findAccount(account).status, kKeychainItemNotFound);

  // The item is put in a group although findAccount takes neither group nor service: the account
  // name and the scope alone decide.
  ASSERT_TRUE(home->add({service, account, "group.files"}, bytes("a's")).ok());
  EXPECT_TRUE(home->findAccount(account).ok());
  EXPECT_EQ(home->findAccount(account + "-other").status, kKeychainItemNotFound);
  EXPECT_EQ(other->findAccount(account).status, kKeychainItemNotFound);
  EXPECT_EQ(unscoped->findAccount(account).status, kKeychainItemNotFound) << "a scoped item is not an unscoped one";
  // A different service name than the scoped item has, to show that the account is found whichever
  // service holds it.
  ASSERT_TRUE(unscoped->add({service + "-more", account, std::nullopt}, bytes("old")).ok());
  EXPECT_TRUE(unscoped->findAccount(account).ok());

  ASSERT_TRUE(home->remove({service, std::nullopt, std::nullopt}).ok());
  EXPECT_EQ(home->findAccount(account).status, kKeychainItemNotFound);
  // This service name is outside what TearDown sweeps.
  unscoped->remove({service + "-more", std::nullopt, std::nullopt});
}

TEST_P(KeychainBackendTest, MovingItemsToAScopeTakesEachWithItsDataAndKeepsWhatIsThereAlready) {
  auto unscoped = keychain->withScope(std::nullopt);
  auto home = keychain->withScope(kHomeA);
  ASSERT_TRUE(unscoped->add({service, "h|alice", std::nullopt}, bytes("alice's")).ok());
  // Alice has two items that differ only in their group, and bob exists on both sides. The move
  // must keep the first two apart and settle the clash over the third.
  ASSERT_TRUE(unscoped->add({service, "h|alice", "group.files"}, bytes("alice's share")).ok());
  ASSERT_TRUE(unscoped->add({service, "h|bob", std::nullopt}, bytes("bob's old")).ok());
  ASSERT_TRUE(home->add({service, "h|bob", std::nullopt}, bytes("bob's own")).ok());

  // The answer is true even though bob's item was already there. The source ends up empty for this
  // service, so his old value is dropped and not left behind.
  EXPECT_TRUE(moveItems(*unscoped, *home, service));

  std::vector<KeychainItem> items;
  EXPECT_EQ(unscoped->copyAllMatching({service, std::nullopt, std::nullopt}, items).status, kKeychainItemNotFound);
  ASSERT_TRUE(home->copyAllMatching({service, std::nullopt, std::nullopt}, items).ok());
  // Alice's two items and one for bob: three moved from the source and one already there, less the
  // clash.
  EXPECT_EQ(items.size(), 3u);
  KeychainItem item;
  ASSERT_TRUE(home->copyMatching({service, "h|bob", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "bob's own") << "the scope's own item is kept";
  ASSERT_TRUE(home->copyMatching({service, "h|alice", "group.files"}, item).ok());
  EXPECT_EQ(text(item.data), "alice's share");
  // A query without a group matches an item of any group. With the grouped item gone, the next
  // read can only be answered by the one stored without a group.
  ASSERT_TRUE(home->remove({service, "h|alice", "group.files"}).ok());
  ASSERT_TRUE(home->copyMatching({service, "h|alice", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "alice's") << "each item moved with its own data";
}

INSTANTIATE_TEST_SUITE_P(Backends, KeychainBackendTest, ::testing::Values(Backend::inMemory, Backend::secretService),
                         [](const auto& info) {
                           // googletest allows only letters, digits and underscores in these
                           // names, so the wording of PrintTo cannot be used.
                           return info.param == Backend::inMemory ? std::string("InMemory")
                                                                  : std::string("SecretService");
                         });

/// Meant for a fresh process (no connection of this one is reused): points the session bus at
/// `address`, tries to save and read, prints the outcome and answers 0 when both calls reported the
/// keychain unavailable.
int saveThroughSessionBus(const std::string& address) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  // Built after the variable is set, because the keychain looks up the bus address when it first
  // connects.
  SecretServiceKeychain keychain(std::nullopt);
  auto saved = keychain.add({"svc", "acc", std::nullopt}, bytes("secret"));
  KeychainItem item;
  auto read = keychain.copyMatching({"svc", "acc", std::nullopt}, item);
  // Written to standard error because that is the stream EXPECT_EXIT matches its pattern against.
  std::fprintf(stderr, "status=%d message=%s\n", saved.status, saved.message.c_str());
  // The read must fail in the same way as the save; a not-found status, for example, gives 1 and
  // fails the test.
  return saved.status == kKeychainNotAvailable && read.status == kKeychainNotAvailable ? 0 : 1;
}

/// A private bus on which nobody provides the Secret Service and nothing can be activated; stopped
/// when the object goes.
class BusWithoutSecretService {
 public:
  // Any step that fails leaves address_ empty, and that is how a caller learns that no bus is
  // running.
  BusWithoutSecretService() {
    // An array and not a pointer to a literal, since mkdtemp writes the chosen name over the six X
    // characters in place.
    char dir[] = "/tmp/brenvold-bus-XXXXXX";
    if (!::mkdtemp(dir)) return;
    directory_ = dir;
    std::string config = directory_ + "/session.conf";
    if (std::FILE* file = std::fopen(config.c_str(), "w")) {
      // The configuration names no service directory, which is why nothing can be activated on
      // this bus. The socket is created inside the temporary directory and so goes away with it.
      std::fprintf(file,
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=%s</listen>\n"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                   directory_.c_str());
      std::fclose(file);
    }
    // With --fork the daemon moves to the background and the started command ends, so pclose does
    // not wait for the bus itself. The address and the process id arrive on standard output as two
    // lines, read in that order below.
    std::string command = "dbus-daemon --config-file=" + config + " --fork --print-address=1 --print-pid=1 2>/dev/null";
    if (std::FILE* out = ::popen(command.c_str(), "r")) {
      char line[512] = {};
      // strcspn gives the position of the line break, or the whole length if there is none, so the
      // address is stored without it.
      if (std::fgets(line, sizeof line, out)) address_ = std::string(line, std::strcspn(line, "\n"));
      // atoi gives 0 for text that is not a number, which the destructor treats as having no
      // daemon to stop.
      if (std::fgets(line, sizeof line, out)) pid_ = std::atoi(line);
      ::pclose(out);
    }
  }
  ~BusWithoutSecretService() {
    // The check matters: kill with a process id of 0 would signal every process in the caller's
    // own group.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    // The bus removes its socket file as it ends, which may be while this runs: try again.
    std::error_code error;
    // At most three passes, ending as soon as the directory is gone. The overloads that take an
    // error code report a file system failure there instead of throwing, which would end the
    // program from inside a destructor.
    for (int attempt = 0; attempt < 3 && !directory_.empty() && std::filesystem::exists(directory_, error); ++attempt) {
      std::filesystem::remove_all(directory_, error);
    }
  }
  // Empty when the daemon did not start.
  const std::string& address() const { return address_; }

 private:
  std::string directory_;
  std::string address_;
  // Stays 0 until the daemon has reported its process id.
  pid_t pid_ = 0;
};

TEST(SecretServiceKeychainDeathTest, SessionBusThatIsNotThereFailsWithAClearError) {
  // This style runs the test program anew for the statement below, so the child starts without the
  // threads and bus connections of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The socket's directory does not exist, so connecting to the bus itself fails. The pattern is a
  // regular expression, hence the escaped parentheses; -25291 is how kKeychainNotAvailable prints.
  EXPECT_EXIT(std::exit(saveThroughSessionBus("unix:path=/nonexistent/brenvold-session-bus")),
              ::testing::ExitedWithCode(0),
              "status=-25291 message=Keychain unavailable: no Secret Service \\(org.freedesktop.secrets\\) "
              "reachable on the D-Bus session bus \\(Could not connect");
}

TEST(SecretServiceKeychainDeathTest, BusWithoutSecretServiceFailsWithAClearError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Here the bus answers but has no owner for the service's name, so the message ends differently
  // from the one for a missing bus. The inner block is needed because std::exit does not destroy
  // local objects. The code stays 2 when the daemon did not start and is 1 when a call gave
  // another status; only 0 passes.
  EXPECT_EXIT(
      {
        int code = 2;
        {
          // The bus must be stopped before the process ends: it holds the death test's pipes.
          BusWithoutSecretService bus;
          if (bus.address().empty())
            std::fprintf(stderr, "dbus-daemon did not start (package dbus)\n");
          else
            code = saveThroughSessionBus(bus.address());
        }
        std::exit(code);
      },
      ::testing::ExitedWithCode(0),
      "status=-25291 message=Keychain unavailable: no Secret Service \\(org.freedesktop.secrets\\) "
      "reachable on the D-Bus session bus \\(.*not provided by any .service files");
}

/// The items a test shares with another process: the test runs again there up to its
/// EXPECT_EXIT, and finds their service in the environment, where `handOver` puts it.
struct SharedWithOtherProcess {
  // Being set at all marks the other process; the value is the service name to use there.
  static constexpr const char* kVariable = "BRENVOLD_KEYCHAIN_TEST_SERVICE";

  // The other process has a process id of its own and would build a different name, so it takes
  // the name over from the variable. The scope follows from the service name and therefore agrees
  // on both sides.
  explicit SharedWithOtherProcess(const std::string& name)
      : inOtherProcess(std::getenv(kVariable) != nullptr),
        service(inOtherProcess ? std::getenv(kVariable) : "brenvold-test-" + std::to_string(::getpid()) + "-" + name),
        scope("/data/home-of-" + service) {}
  // Without this, a later test in the same process would take itself for the other process and
  // skip storing its items.
  ~SharedWithOtherProcess() { ::unsetenv(kVariable); }
  // To be called before EXPECT_EXIT, since the child gets the environment as it stands when it is
  // started.
  void handOver() const { ::setenv(kVariable, service.c_str(), 1); }

  // The order of these members matters: they are initialised as declared, service reads
  // inOtherProcess, and scope reads service.
  const bool inOtherProcess;
  const std::string service;
  const std::string scope;
};

TEST(SecretServiceKeychainDeathTest, AValueAnotherProcessChangedIsReadBackNew) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(secretServiceRuns()) << "needs a running Secret Service: run it through scripts/with-services.sh";
  const SharedWithOtherProcess shared("other-process");
  // The names bind to the members in the order of their declaration, so reordering the struct
  // would change what they mean here.
  const auto& [inOtherProcess, service, scope] = shared;
  SecretServiceKeychain keychain(scope);
  KeychainItem item;
  // Only the first process stores the item. The child passes through these lines as well, and its
  // add would be refused as a duplicate.
  if (!inOtherProcess) {
    ASSERT_TRUE(keychain.add({service, "alice", std::nullopt}, bytes("first")).ok());
    ASSERT_TRUE(keychain.copyMatching({service, "alice", std::nullopt}, item).ok());
    EXPECT_EQ(text(item.data), "first");
    shared.handOver();
  }
  // The child makes its change and exits inside the macro, while this process waits for it. What
  // follows runs only here, after the update is done.
  EXPECT_EXIT(
      std::exit(SecretServiceKeychain(scope).update({service, "alice", std::nullopt}, bytes("second")).ok() ? 0 : 1),
      ::testing::ExitedWithCode(0), "");
  // The keychain object that read "first" before the change is asked again, so a value it had kept
  // would show.
  ASSERT_TRUE(keychain.copyMatching({service, "alice", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "second");
  // There is no fixture here to clear the service.
  keychain.remove({service, std::nullopt, std::nullopt});
}

TEST(SecretServiceKeychainDeathTest, AnAccountFoundWithoutItemsIsFoundOnceAnotherProcessAddsOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(secretServiceRuns()) << "needs a running Secret Service: run it through scripts/with-services.sh";
  const SharedWithOtherProcess shared("account-added");
  const auto& [inOtherProcess, service, scope] = shared;
  const std::string account = service + "-account";
  // One object is used for the whole test, because what it remembers about absent accounts is kept
  // in the object itself.
  SecretServiceKeychain keychain(scope);
  if (!inOtherProcess) {
    // The second answer stands on the first while the service tells of no change.
    for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(keychain.findAccount(account).status, kKeychainItemNotFound);
    shared.handOver();
  }
  EXPECT_EXIT(std::exit(SecretServiceKeychain(scope).add({service, account, std::nullopt}, bytes("x")).ok() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
  // Any answer of the service from now on comes after its signal of the new item.
  KeychainItem item;
  // This read has to come before findAccount, which may repeat a remembered absence without asking
  // the service. A read does ask, and the signal that precedes its answer is what makes the
  // remembered absence lapse.
  ASSERT_TRUE(keychain.copyMatching({service, account, std::nullopt}, item).ok());
  EXPECT_TRUE(keychain.findAccount(account).ok()) << "the added item is seen, not the earlier absence";

  ASSERT_TRUE(keychain.remove({service, std::nullopt, std::nullopt}).ok());
  // Absence must be reported again after the account was found, so neither answer sticks.
  EXPECT_EQ(keychain.findAccount(account).status, kKeychainItemNotFound);
}

// One account's items in several access groups, and items without an account, are found apart
// and listed in the order they were stored, after removals and a new item too.
TEST(InMemoryKeychainTest, ItemsAreFoundApartAndListedInTheOrderStored) {
  InMemoryKeychain keychain("scope");
  const std::string service = "files";
  ASSERT_TRUE(keychain.add({service, "zed", "g1"}, bytes("zed 1")).ok());
  ASSERT_TRUE(keychain.add({service, "amy", std::nullopt}, bytes("amy")).ok());
  ASSERT_TRUE(keychain.add({service, std::nullopt, std::nullopt}, bytes("nobody")).ok());
  ASSERT_TRUE(keychain.add({service, "zed", "g2"}, bytes("zed 2")).ok());
  ASSERT_TRUE(keychain.add({"other", "amy", std::nullopt}, bytes("other")).ok());
  // Writes a listing as "account/group " for each item, with "-" for a missing field. The status
  // is not looked at, so a query that matches nothing shows as an empty text.
  const auto listed = [&](const KeychainQuery& query) {
    std::vector<KeychainItem> items;
    keychain.copyAllMatching(query, items);
    std::string out;
    for (const auto& item : items) out += item.account.value_or("-") + "/" + item.accessGroup.value_or("-") + " ";
    return out;
  };
  // The order is that of the adds and not alphabetical: zed comes before amy, and the item without
  // an account stays between them.
  EXPECT_EQ(listed({service, std::nullopt, std::nullopt}), "zed/g1 amy/- -/- zed/g2 ");
  EXPECT_EQ(listed({service, "zed", std::nullopt}), "zed/g1 zed/g2 ");
  EXPECT_EQ(listed({service, std::nullopt, "g2"}), "zed/g2 ");

  KeychainItem item;
  // Two items match when no group is given, and the one stored first answers. Once it is removed,
  // the next read gets the item of "g2".
  ASSERT_TRUE(keychain.copyMatching({service, "zed", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "zed 1");
  ASSERT_TRUE(keychain.remove({service, "zed", "g1"}).ok());
  ASSERT_TRUE(keychain.copyMatching({service, "zed", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "zed 2");
  // An item added again counts as new and goes to the end, behind "g2", rather than back to its
  // former place.
  ASSERT_TRUE(keychain.add({service, "zed", "g1"}, bytes("zed 1 again")).ok());
  EXPECT_EQ(listed({service, std::nullopt, std::nullopt}), "amy/- -/- zed/g2 zed/g1 ");
  EXPECT_EQ(keychain.add({service, "zed", "g2"}, bytes("twice")).status, kKeychainDuplicateItem);

  ASSERT_TRUE(keychain.remove({service, std::nullopt, std::nullopt}).ok());
  EXPECT_EQ(listed({service, std::nullopt, std::nullopt}), "");
  const auto all = keychain.allItems();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].service, "other");
  // The item for amy left under "other" belongs to the scope "scope", so a view of another scope
  // must not find it.
  EXPECT_EQ(keychain.withScope("elsewhere")->findAccount("amy").status, kKeychainItemNotFound);
  EXPECT_TRUE(keychain.findAccount("amy").ok());
}

// Many accounts, added and removed one by one and a service's at once, in an order that mixes them:
// each account's item is found while it is there, and only then.
TEST(InMemoryKeychainTest, ManyAccountsAddedAndRemovedAreEachFoundWhileTheyAreThere) {
  InMemoryKeychain keychain;
  const std::string service = "files";
  // The expected state: account name to data, for the items under "files" only. Each change to the
  // keychain below is repeated here.
  std::map<std::string, std::string> held;
  // Asks for every number and not just for those held, so an account that should be gone but is
  // still found is caught too. A failed ASSERT leaves only this lambda, not the test.
  const auto expectHeld = [&](int accounts) {
    for (int i = 0; i < accounts; ++i) {
      const std::string account = "account " + std::to_string(i);
      KeychainItem item;
      const auto found = keychain.copyMatching({service, account, std::nullopt}, item);
      const auto it = held.find(account);
      ASSERT_EQ(found.ok(), it != held.end()) << account;
      if (it != held.end()) EXPECT_EQ(text(item.data), it->second) << account;
    }
  };
  constexpr int kAccounts = 3000;
  for (int i = 0; i < kAccounts; ++i) {
    const std::string account = "account " + std::to_string(i);
    ASSERT_TRUE(keychain.add({service, account, std::nullopt}, bytes(account)).ok());
    held[account] = account;
  }
  // Shares its account name with an item of the other service and must survive everything done to
  // that service.
  ASSERT_TRUE(keychain.add({"other", "account 1", std::nullopt}, bytes("other")).ok());
  // Removed in a scattered order (7 is prime to the count), some added again with new data.
  for (int step = 0, i = 0; step < kAccounts; ++step, i = (i + 7) % kAccounts) {
    // The index runs 0, 7, 14 and so on to 2996, then wraps to 3; it meets each of the 3000
    // numbers once.
    const std::string account = "account " + std::to_string(i);
    // Multiples of 3 keep their first data, which leaves 1000 accounts untouched.
    if (i % 3 == 0) continue;
    ASSERT_TRUE(keychain.remove({service, account, std::nullopt}).ok());
    held.erase(account);
    // Of the 2000 accounts removed, the 400 that are multiples of 5 come back with new data.
    if (i % 5 == 0) {
      ASSERT_TRUE(keychain.add({service, account, std::nullopt}, bytes("again")).ok());
      held[account] = "again";
    }
  }
  expectHeld(kAccounts);
  std::vector<KeychainItem> items;
  ASSERT_TRUE(keychain.copyAllMatching({service, std::nullopt, std::nullopt}, items).ok());
  // 1000 untouched and 400 added again make 1400; the item of the other service must not be
  // counted.
  EXPECT_EQ(items.size(), held.size());

  ASSERT_TRUE(keychain.remove({service, std::nullopt, std::nullopt}).ok());
  held.clear();
  expectHeld(kAccounts);
  KeychainItem other;
  // "account 1" was removed from "files" on its own and again with the whole service, yet the item
  // of that name under "other" is still there.
  ASSERT_TRUE(keychain.copyMatching({"other", "account 1", std::nullopt}, other).ok());
  EXPECT_EQ(text(other.data), "other");
  // An account that was removed earlier and not added again until now. The last check shows that
  // the emptied service takes new items and that no old one returns with it.
  ASSERT_TRUE(keychain.add({service, "account 2", std::nullopt}, bytes("new")).ok());
  held["account 2"] = "new";
  expectHeld(kAccounts);
}

TEST(SharedKeychainTest, CanBeReplacedAndChosenByTheEnvironment) {
  auto memory = std::make_shared<InMemoryKeychain>();
  // setShared hands back the keychain it replaces, which is kept so the end of the test can
  // restore it.
  auto old = Keychain::setShared(memory);
  EXPECT_EQ(Keychain::shared(), memory);

  const char* before = std::getenv("BRENVOLD_KEYCHAIN");
  // Copied because the text getenv points to may change once the variable is set; afterwards the
  // pointer serves only to tell whether the variable was there.
  std::string saved = before ? before : "";
  ::setenv("BRENVOLD_KEYCHAIN", "memory", 1);
  // Null drops the replacement, so the next call of shared() chooses by the environment, which is
  // already set at this point.
  Keychain::setShared(nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<InMemoryKeychain>(Keychain::shared()), nullptr);
  EXPECT_EQ(Keychain::shared()->scope(), FileManager::defaultManager().documentsDirectory().parent_path().string())
      << "the data home's items";
  ::unsetenv("BRENVOLD_KEYCHAIN");
  Keychain::setShared(nullptr);
  // Only the type is checked. The class connects on first use, so no running service is needed
  // here.
  EXPECT_NE(std::dynamic_pointer_cast<SecretServiceKeychain>(Keychain::shared()), nullptr);
  // A variable that was not set before stays unset, as the test found it.
  if (before) ::setenv("BRENVOLD_KEYCHAIN", saved.c_str(), 1);
  Keychain::setShared(old);
}

}  // namespace
}  // namespace platform::security
