// SPDX-License-Identifier: Apache-2.0
// The connection checks against the real WebDAV and SMB servers that scripts/with-services.sh
// starts (their addresses and accounts come in BRENVOLD_WEBDAV_* and BRENVOLD_SMB_*), the WebDAV
// request itself against a recording socket, and checks whose user leaves.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "app/files/DefaultSMBConnectionChecker.h"
#include "app/files/DefaultWebDAVConnectionChecker.h"
#include "app/files/KeychainAccessor.h"
#include "app/files/SMBCheckProcess.h"
#include "app/files/ShareManager.h"
#include "app/files/WebDAVClient.h"
#include "app/files/smbcheck/CoreDumps.h"
#include "app/files/smbcheck/SMBLibrary.h"
#include "app/files/tests/FilesTestSupport.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/TransportSecurity.h"
#include "platform/security/Base64.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/LoopbackListener.h"
#include "platform/testing/ServiceVariables.h"

namespace brenvold::testing {
namespace {

using brenvoldkit::ShareProtocol;
using Kind = ShareConnectionError::Kind;

std::string service(const char* name) { return platform::testing::serviceVariable(name); }

/// A check program of the test's own; none when it could not start.
std::unique_ptr<SMBCheckProcess> startedProgram() {
  auto made = SMBCheckProcess::start();
  auto* program = std::get_if<std::unique_ptr<SMBCheckProcess>>(&made);
  return program ? std::move(*program) : nullptr;
}

/// `request` checked by `program` with a stop that nothing sets.
std::optional<SMBCheckAnswer> checkAlone(SMBCheckProcess& program, const SMBCheckRequest& request) {
  CheckStop stop;
  return program.check(request, stop);
}

/// A loopback port on which nothing listens.
int closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "no loopback port";
  }
  if (fd >= 0) ::close(fd);
  return ntohs(address.sin_port);
}

/// What a check answered, and whether it answered on the calling thread before `check` returned.
struct Outcome {
  std::optional<ShareCheckResult> result;
  bool atOnce = false;

  bool reachable() const { return result && result->ok() && result->value(); }
  std::optional<Kind> error() const {
    if (!result || result->ok()) return std::nullopt;
    return result->error().kind;
  }
  std::string message() const { return result && !result->ok() ? result->error().message() : ""; }
};

class ConnectionChecksTest : public ::testing::Test {
 protected:
  void SetUp() override { previousKeychain = platform::security::Keychain::setShared(keychain); }
  void TearDown() override {
    platform::TransportSecurity::setCaFile(std::nullopt);
    platform::security::Keychain::setShared(previousKeychain);
  }

  Outcome check(ShareConnectionChecker& checker, Share share,
                std::shared_ptr<CheckStop> stop = std::make_shared<CheckStop>()) {
    platform::testing::CompletionWaiter<> waiter(platform::Seconds(90));
    auto callback = waiter.callback();
    std::atomic<bool> returned = false;
    std::mutex mutex;
    Outcome outcome;
    // A client's thread may answer before `check` has returned: that is not at once.
    const auto caller = std::this_thread::get_id();
    checker.check(std::make_shared<const Share>(std::move(share)), std::move(stop),
                  [&, callback](ShareCheckResult result) {
                    {
                      std::lock_guard lock(mutex);
                      outcome.atOnce = !returned && std::this_thread::get_id() == caller;
                      outcome.result = std::move(result);
                    }
                    callback();
                  });
    returned = true;
    waiter.wait();
    std::lock_guard lock(mutex);
    return outcome;
  }

  Outcome checkWebDAV(const std::string& path, std::optional<std::string> user, std::optional<std::string> password) {
    Share share(ShareProtocol::webDAV, path, std::move(user));
    share.setNewPassword(std::move(password));
    return check(webDAV, std::move(share));
  }

  Outcome checkSMB(const std::string& path, std::optional<std::string> user, std::optional<std::string> password) {
    Share share(ShareProtocol::smb, path, std::move(user));
    share.setNewPassword(std::move(password));
    return check(smb, std::move(share));
  }

  std::shared_ptr<platform::security::InMemoryKeychain> keychain =
      std::make_shared<platform::security::InMemoryKeychain>();
  /// A share manager of `session` with the real checks, on the process's own queues.
  std::shared_ptr<ShareManager> managerOf(std::shared_ptr<FakeFilesSession> session) {
    const auto credentials = KeychainAccessor::shared();
    return std::make_shared<ShareManager>(
        std::make_shared<FakeDataSource>(), std::make_shared<DefaultSMBConnectionChecker>(credentials),
        std::make_shared<DefaultWebDAVConnectionChecker>(credentials),
        ShareManager::Environment{.session = std::move(session),
                                  .credentials = credentials,
                                  .fileProvider = &fileProvider,
                                  .appGroupDefaultsSupplier = [] { return nullptr; }});
  }

  std::shared_ptr<platform::security::Keychain> previousKeychain;
  DefaultWebDAVConnectionChecker webDAV{KeychainAccessor::shared()};
  DefaultSMBConnectionChecker smb{KeychainAccessor::shared()};
  platform::FileProviderManager fileProvider;
};

/// A session of a user who can leave.
std::shared_ptr<FakeFilesSession> userSession() {
  auto session = std::make_shared<FakeFilesSession>();
  session->lifetime = UserLifetime::make();
  return session;
}

// ---- WebDAV against the real server ----------------------------------------------------------

TEST_F(ConnectionChecksTest, WebDAVReachableOnlyWithTheRightPassword) {
  const auto url = service("BRENVOLD_WEBDAV_URL");
  const auto user = service("BRENVOLD_WEBDAV_USER");
  const auto password = service("BRENVOLD_WEBDAV_PASSWORD");
  EXPECT_TRUE(checkWebDAV(url, user, password).reachable());

  auto wrong = checkWebDAV(url, user, "wrong");
  EXPECT_EQ(wrong.error(), Kind::shareConnectionError);
  EXPECT_EQ(wrong.message(), "Could not connect to share: The server answered with HTTP status 401.");
  EXPECT_FALSE(wrong.atOnce);
}

TEST_F(ConnectionChecksTest, WebDAVRedirectIsNotReachableAndNotFollowed) {
  // The redirect leads to the share that these credentials open: following it would succeed.
  auto moved = checkWebDAV(service("BRENVOLD_WEBDAV_REDIRECT_URL"), service("BRENVOLD_WEBDAV_USER"),
                           service("BRENVOLD_WEBDAV_PASSWORD"));
  EXPECT_EQ(moved.error(), Kind::shareConnectionError);
  EXPECT_EQ(moved.message(), "Could not connect to share: unknown error");
}

TEST_F(ConnectionChecksTest, WebDAVVerifiesTheServersCertificate) {
  const auto url = service("BRENVOLD_WEBDAV_TLS_URL");
  const auto user = service("BRENVOLD_WEBDAV_USER");
  const auto password = service("BRENVOLD_WEBDAV_PASSWORD");
  auto untrusted = checkWebDAV(url, user, password);
  ASSERT_EQ(untrusted.error(), Kind::shareConnectionError);
  auto network = std::dynamic_pointer_cast<const platform::NetworkError>(untrusted.result->error().underlyingError);
  ASSERT_TRUE(network);
  EXPECT_EQ(network->kind(), platform::NetworkError::Kind::secureConnectionFailed);

  platform::TransportSecurity::setCaFile(service("BRENVOLD_WEBDAV_CA"));
  EXPECT_TRUE(checkWebDAV(url, user, password).reachable());
}

TEST_F(ConnectionChecksTest, WebDAVServerDownIsAnError) {
  auto down = checkWebDAV("http://127.0.0.1:" + std::to_string(closedPort()) + "/dav/", "u", "p");
  EXPECT_EQ(down.error(), Kind::shareConnectionError);
  EXPECT_EQ(down.message(), "Could not connect to share: Could not connect to the server.");
}

TEST_F(ConnectionChecksTest, ConfigurationFaultsAnswerAtOnceWithoutConnecting) {
  // 192.0.2.1 (a documentation address) never answers: a connection attempt would not end at once.
  auto plain = checkWebDAV("http://192.0.2.1/dav/", "u", "p");
  EXPECT_EQ(plain.error(), Kind::webDavUnsupportedProtocol);
  EXPECT_TRUE(plain.atOnce);
  EXPECT_EQ(plain.message(), "Connections via HTTP are not supported for security reasons");

  auto noPassword = checkWebDAV("192.0.2.1/dav/", "u", std::nullopt);
  EXPECT_EQ(noPassword.error(), Kind::shareConfigurationInvalid);
  EXPECT_TRUE(noPassword.atOnce);
  auto noUser = checkSMB("smb://192.0.2.1/share", std::nullopt, "p");
  EXPECT_EQ(noUser.error(), Kind::shareConfigurationInvalid);
  EXPECT_TRUE(noUser.atOnce);

  // The password comes from the keychain item the share names; an item that is not there is none.
  Share stored(ShareProtocol::smb, "smb://192.0.2.1/share", "u");
  stored.setPasswordId("NO-SUCH-ITEM");
  EXPECT_EQ(check(smb, stored).error(), Kind::shareConfigurationInvalid);
}

// ---- SMB against the real server -------------------------------------------------------------

TEST_F(ConnectionChecksTest, SMBReachableWithTheRightCredentials) {
  const auto url = service("BRENVOLD_SMB_URL");
  const auto user = service("BRENVOLD_SMB_USER");
  const auto password = service("BRENVOLD_SMB_PASSWORD");
  EXPECT_TRUE(checkSMB(url, user, password).reachable());

  auto item = std::string("SMB-ITEM");
  ASSERT_TRUE(KeychainAccessor::shared()->savePassword(password, std::string(kFilesKeychainService), item,
                                                       std::string(filesAccessGroup)));
  Share stored(ShareProtocol::smb, url, user);
  stored.setPasswordId(item);
  EXPECT_TRUE(check(smb, stored).reachable()) << "with the password from the keychain";
}

TEST_F(ConnectionChecksTest, SMBFailuresCarryTheLibrarysText) {
  const auto url = service("BRENVOLD_SMB_URL");
  const auto user = service("BRENVOLD_SMB_USER");
  const auto password = service("BRENVOLD_SMB_PASSWORD");
  auto wrong = checkSMB(url, user, "wrong");
  EXPECT_EQ(wrong.message(), "Could not connect to share: Permission denied");

  const auto server = url.substr(0, url.rfind('/'));
  auto unknown = checkSMB(server + "/no-such-share", user, password);
  EXPECT_EQ(unknown.message(), "Could not connect to share: No such file or directory");

  auto down = checkSMB("smb://127.0.0.1:" + std::to_string(closedPort()) + "/brenvold", user, password);
  EXPECT_EQ(down.message(), "Could not connect to share: Connection refused");
}

TEST_F(ConnectionChecksTest, SMBAddressWithAFolderChecksTheFoldersNameAsTheShare) {
  const auto url = service("BRENVOLD_SMB_URL");
  const auto user = service("BRENVOLD_SMB_USER");
  const auto password = service("BRENVOLD_SMB_PASSWORD");
  const auto server = url.substr(0, url.rfind('/'));
  const auto share = url.substr(url.rfind('/') + 1);
  EXPECT_EQ(checkSMB(url + "/folder", user, password).message(),
            "Could not connect to share: No such file or directory");
  EXPECT_TRUE(checkSMB(server + "/anything/" + share, user, password).reachable());
}

TEST_F(ConnectionChecksTest, OneProgramServesChecksOneAfterAnotherEachWithOnlyItsOwnCredential) {
  // Each check after one that opened the share: the signed-in connection serves no check with
  // another credential or share, which opens with its own or not at all.
  const auto url = service("BRENVOLD_SMB_URL");
  const auto user = service("BRENVOLD_SMB_USER");
  const auto password = service("BRENVOLD_SMB_PASSWORD");
  const auto server = url.substr(0, url.rfind('/'));
  const auto started = SMBCheckProcess::started();
  EXPECT_TRUE(checkSMB(url, user, password).reachable());
  EXPECT_EQ(checkSMB(url, user, "wrong").message(), "Could not connect to share: Permission denied");
  EXPECT_TRUE(checkSMB(url, user, password).reachable());
  EXPECT_EQ(checkSMB(url, "someone-else", password).message(), "Could not connect to share: Permission denied");
  EXPECT_TRUE(checkSMB(url, user, password).reachable());
  EXPECT_EQ(checkSMB(server + "/no-such-share", user, password).message(),
            "Could not connect to share: No such file or directory");
  EXPECT_EQ(SMBCheckProcess::started() - started, 1u);
  EXPECT_EQ(checkProgramsOfThisProcess(), 1u);
  smb.rest();
  EXPECT_EQ(checkProgramsOfThisProcess(), 0u) << "a program that waited for a check outlived the rest";
  EXPECT_TRUE(checkSMB(url, user, password).reachable());
  EXPECT_EQ(SMBCheckProcess::started() - started, 2u);
}

TEST_F(ConnectionChecksTest, TheCheckProgramsThatWaitForACheckEndWithTheirUser) {
  const auto url = service("BRENVOLD_SMB_URL");
  const auto user = service("BRENVOLD_SMB_USER");
  const auto password = service("BRENVOLD_SMB_PASSWORD");
  auto session = userSession();
  auto manager = managerOf(session);
  constexpr std::size_t kShares = 3 * ShareCheckQueue::kChecksAtOnce;
  ShareManager::ShareList shares;
  for (std::size_t i = 0; i < kShares; ++i) {
    shares.push_back(std::make_shared<Share>(ShareProtocol::smb, url, user));
    shares.back()->setNewPassword(i % 2 == 0 ? password : "wrong");
  }
  const auto started = SMBCheckProcess::started();
  manager->load(shares);
  auto& loop = platform::RunLoop::main();
  ASSERT_TRUE(loop.runUntil([&] { return manager->unfinishedChecks() == 0; }, platform::Seconds(120)));
  for (std::size_t i = 0; i < kShares; ++i) EXPECT_EQ(shares[i]->reachable(), i % 2 == 0) << i;
  const auto programs = SMBCheckProcess::started() - started;
  EXPECT_GE(programs, 1u);
  EXPECT_LE(programs, ShareCheckQueue::kChecksAtOnce) << "checks served by a program each";
  EXPECT_EQ(checkProgramsOfThisProcess(), programs);

  session->lifetime->end();
  EXPECT_TRUE(loop.runUntil([] { return checkProgramsOfThisProcess() == 0; }, platform::Seconds(60)))
      << checkProgramsOfThisProcess() << " check programs outlived their user";
}

/// Starts the check program as the program does, with `request` waiting on its standard input; its
/// process id, or -1.
pid_t startCheckProgram(const SMBCheckRequest& request) {
  const auto path = SMBCheckProcess::programPath().value().string();
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  auto parent = std::to_string(::getpid());
  char* const argv[] = {const_cast<char*>(path.c_str()), parent.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  const auto text = request.encoded();
  if (pid > 0 && ::write(input[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE();
  ::close(input[0]);
  ::close(input[1]);
  return pid;
}

/// A request to `silent`, which takes connections and never answers.
SMBCheckRequest requestTo(const platform::testing::LoopbackListener& silent) {
  return {"smb://127.0.0.1:" + std::to_string(silent.port()) + "/share", "u", "secret-password"};
}

/// Whether the check program connected to `silent` (it has read the request by then).
bool connected(const platform::testing::LoopbackListener& silent) {
  pollfd connecting{silent.fd(), POLLIN, 0};
  return ::poll(&connecting, 1, 60000) == 1;
}

/// Runs `body` in a child process of the test's; its exit code (-1 when it did not exit).
int exitCodeInChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) std::_Exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
/// The child could not set up what the test needs (it runs without the rights for it).
constexpr int kCannotSetUp = 77;

TEST_F(ConnectionChecksTest, OneProgramTakesChecksOverItsPipeEachWithItsOwnTimeoutAndAStopKillsIt) {
  const auto url = service("BRENVOLD_SMB_URL");
  const auto user = service("BRENVOLD_SMB_USER");
  const auto password = service("BRENVOLD_SMB_PASSWORD");
  // Servers that take the connection and never answer.
  platform::testing::LoopbackListener silent(8);
  platform::testing::LoopbackListener holding(8);
  const auto started = SMBCheckProcess::started();
  auto made = startedProgram();
  ASSERT_TRUE(made);
  auto& program = *made;
  using Outcome = SMBCheckAnswer::Outcome;
  // A check that times out fails alone: the checks before and after it are answered by the same
  // program, which waited only the timed-out check's own time.
  const std::uint32_t kShortTimeout = 300;
  const SMBCheckRequest toSilent{"smb://127.0.0.1:" + std::to_string(silent.port()) + "/share", "u", "secret",
                                 kShortTimeout};
  const std::vector<std::pair<SMBCheckRequest, Outcome>> checks{
      {{url, user, password}, Outcome::opened}, {{url, user, "wrong"}, Outcome::notOpened},
      {toSilent, Outcome::notOpened},           {{url, user, password}, Outcome::opened},
      {toSilent, Outcome::notOpened},           {{url, user, password}, Outcome::opened},
  };
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const auto answer = checkAlone(program, checks[i].first);
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->outcome, checks[i].second) << i;
    if (checks[i].first.timeoutMilliseconds == kShortTimeout) {
      ASSERT_TRUE(answer->error) << i;
      EXPECT_EQ(answer->error->code(), ETIMEDOUT) << i << ": " << answer->error->localizedDescription();
    }
    EXPECT_TRUE(program.usable()) << i;
  }
  EXPECT_EQ(SMBCheckProcess::started() - started, 1u);

  // A check held by a server that never answers, with a timeout far away: its stop (the user's
  // end) kills the program at once, and the check answers none.
  CheckStop stop;
  std::thread stopping([&] {
    EXPECT_TRUE(connected(holding)) << "the check did not connect";
    stop.stop();
  });
  const auto held =
      program.check({"smb://127.0.0.1:" + std::to_string(holding.port()) + "/share", "u", "secret", 600000}, stop);
  stopping.join();
  EXPECT_FALSE(held);
  EXPECT_FALSE(program.usable());
  made = {};
  EXPECT_EQ(checkProgramsOfThisProcess(), 0u);
}

TEST_F(ConnectionChecksTest, TheCheckProgramEndsWithTheThreadThatStartedIt) {
  // As when the program ends while a check waits for a host that never answers: the check program
  // ends with it, and nothing more goes out with the credential of the program's user.
  platform::testing::LoopbackListener silent(8);
  pid_t pid = -1;
  std::thread starting([&] {
    pid = startCheckProgram(requestTo(silent));
    // Once it connects, its end comes with this thread's.
    EXPECT_TRUE(pid > 0 && connected(silent)) << "the check program did not connect";
  });
  starting.join();
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "wait status " << status;
}

TEST_F(ConnectionChecksTest, TheCheckProgramsMemoryIsClosedToTheUsersOtherProcesses) {
  // The check program holds the share's password while it waits for the server. As the program
  // does, it keeps its memory from the user's other processes (here its parent, run as the same
  // unprivileged user) unless the user asked for core files.
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "the test cannot run the check as an unprivileged user";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "core files asked for" : "core files not asked for");
    const int code = exitCodeInChild([&] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return kCannotSetUp;
      if (asked) {
        ::setenv(CoreDumps::kEnvironmentVariable, "1", 1);
      } else {
        ::unsetenv(CoreDumps::kEnvironmentVariable);
      }
      platform::testing::LoopbackListener silent(8);
      const pid_t pid = startCheckProgram(requestTo(silent));
      if (pid <= 0) return 2;
      int readable = 3;  // it did not connect
      if (connected(silent)) {
        const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
        readable = memory >= 0 ? 1 : 0;
        if (memory >= 0) ::close(memory);
      }
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return readable;
    });
    if (code == kCannotSetUp) GTEST_SKIP() << "the test cannot switch to an unprivileged user";
    EXPECT_EQ(code, asked ? 1 : 0) << "1: its memory could be opened; 2: not started; 3: did not connect";
  }
}

TEST_F(ConnectionChecksTest, TheCheckProgramIsExecuteOnlyAndClosedToAReaderFromItsFirstInstruction) {
  // Built execute-only for other users: the kernel starts it not dumpable, so that a process of
  // the user that tries to open its memory from before its start never does, also while its
  // libraries load and before it makes itself so.
  const auto path = SMBCheckProcess::programPath().value();
  struct ::stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0711u) << path;
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody || info.st_uid == nobody->pw_uid) {
    GTEST_SKIP() << "the test cannot run the check as an unprivileged user who may not read it";
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const int code = exitCodeInChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return kCannotSetUp;
    ::unsetenv(CoreDumps::kEnvironmentVariable);
    platform::testing::LoopbackListener silent(8);
    // The reader knows the check's process before it starts and tries its memory until the check
    // holds the password (it connects then).
    const pid_t pid = startCheckProgram(requestTo(silent));
    if (pid <= 0) return 2;
    const std::string memory = "/proc/" + std::to_string(pid) + "/mem";
    int opened = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pollfd connecting{silent.fd(), POLLIN, 0};
    while (::poll(&connecting, 1, 0) == 0 && std::chrono::steady_clock::now() < until) {
      if (const int fd = ::open(memory.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        ++opened;
        ::close(fd);
      }
    }
    const bool connectedInTime = connecting.revents != 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return !connectedInTime ? 3 : opened > 0 ? 1 : 0;
  });
  if (code == kCannotSetUp) GTEST_SKIP() << "the test cannot switch to an unprivileged user";
  EXPECT_EQ(code, 0) << "1: its memory was opened; 2: not started; 3: did not connect";
}

TEST_F(ConnectionChecksTest, WithoutItsOwnPathTheProgramStartsNoFileOfTheWorkingDirectory) {
  // Where this program's path cannot be read (no /proc), the check program's bare name would be
  // taken in the working directory, and the file of that name there would get the password.
  const auto folder = platform::testing::scratchPath("bare-name");
  std::filesystem::create_directories(folder);
  const auto marker = folder / "started";
  {
    std::ofstream script(folder / "brenvold-smb-check");
    script << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
  }
  std::filesystem::permissions(folder / "brenvold-smb-check", std::filesystem::perms::owner_all);
  const int code = exitCodeInChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || SMBCheckProcess::programPath() ||
        ::chdir(folder.c_str()) != 0) {
      return kCannotSetUp;
    }
    CheckStop stop;
    const auto answer = SMBCheckProcess::run({"smb://127.0.0.1/share", "u", "secret-password"}, stop);
    return answer && answer->outcome == SMBCheckAnswer::Outcome::clientUnavailable ? 0 : 1;
  });
  const bool started = std::filesystem::exists(marker);
  std::filesystem::remove_all(folder);
  if (code == kCannotSetUp) GTEST_SKIP() << "the test cannot hide this program's path";
  EXPECT_EQ(code, 0) << "the check did not answer that the client is unavailable";
  EXPECT_FALSE(started) << "the working directory's file was started";
}

// ---- Samba's client library, opened when first needed -----------------------------------------

TEST(SMBLibrary, AMissingLibraryOrFunctionIsAnErrorThatNamesIt) {
  auto missing = SMBLibrary::load("libbrenvold-no-such-library.so.0");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error()->localizedDescription().find("libbrenvold-no-such-library.so.0"), std::string::npos)
      << missing.error()->localizedDescription();

  // A library without the client's functions: the first one looked up is named.
  auto other = SMBLibrary::load("libc.so.6");
  ASSERT_FALSE(other);
  EXPECT_NE(other.error()->localizedDescription().find("smbc_new_context"), std::string::npos)
      << other.error()->localizedDescription();

  ShareConnectionError error{Kind::couldNotInitializeSmbClient, missing.error()};
  EXPECT_EQ(error.message(), "The SMB client could not be initialized: " + missing.error()->localizedDescription());
  EXPECT_EQ(ShareConnectionError{Kind::couldNotInitializeSmbClient}.message(),
            "The SMB client could not be initialized");
}

/// Whether Samba's client library was in the process before any test ran.
const bool smbLibraryLoadedAtStart = ::dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr;

TEST(SMBLibrary, TheSystemsLibraryIsOpenedOnlyWhenFirstNeeded) {
  EXPECT_FALSE(smbLibraryLoadedAtStart) << "the program's start loaded it";
  ASSERT_TRUE(SMBLibrary::shared()) << SMBLibrary::shared().error()->localizedDescription();
  EXPECT_EQ(&SMBLibrary::shared(), &SMBLibrary::shared());
  void* loaded = ::dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(loaded, nullptr);
  if (loaded) ::dlclose(loaded);
}

// ---- The WebDAV request itself --------------------------------------------------------------

/// A loopback socket that answers each connection with the next scripted answer and records the
/// request (head and body) it read. With `holdFirst` the first answer waits for `release()`.
class RecordingSocket {
 public:
  explicit RecordingSocket(std::vector<std::string> answers, bool holdFirst = false)
      : answers_(std::move(answers)), held_(holdFirst) {
    thread_ = std::thread([this] { serve(); });
  }
  ~RecordingSocket() {
    release();
    ::shutdown(listener_.fd(), SHUT_RDWR);
    thread_.join();
  }

  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }

  std::string url(const std::string& path) const { return listener_.url() + path; }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    for (const auto& answer : answers_) {
      const int client = ::accept(listener_.fd(), nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      for (;;) {
        const auto head = request.find("\r\n\r\n");
        if (head != std::string::npos) {
          const auto lengthAt = request.find("Content-Length: ");
          const std::size_t body = lengthAt == std::string::npos ? 0 : std::stoul(request.substr(lengthAt + 16));
          if (request.size() >= head + 4 + body) break;
        }
        const auto n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      {
        std::unique_lock lock(mutex_);
        requests_.push_back(request);
        released_.wait(lock, [this] { return !held_; });
      }
      (void)::write(client, answer.data(), answer.size());
      ::close(client);
    }
  }

  std::vector<std::string> answers_;
  platform::testing::LoopbackListener listener_{8};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_;
  std::vector<std::string> requests_;
};

std::string answer(const std::string& statusLine, const std::string& fields = "") {
  return "HTTP/1.1 " + statusLine + "\r\n" + fields + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

bool reachable(const std::string& url, const std::string& user, const std::string& password,
               platform::ErrorPtr* error = nullptr) {
  auto client = WebDAVClient::create(*platform::URL::fromString(url), {user, password});
  platform::testing::CompletionWaiter<bool, platform::ErrorPtr> waiter;
  client->checkServerIsReachable(std::make_shared<CheckStop>(), waiter.callback());
  auto values = waiter.wait();
  if (error && values) *error = std::get<1>(*values);
  return values && std::get<0>(*values);
}

TEST(WebDAVClient, AsksForTheQuotaWithDepthZeroAndAnswersABasicChallengeOnce) {
  RecordingSocket server(
      {answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"files\"\r\n"), answer("207 Multi-Status")});
  EXPECT_TRUE(reachable(server.url("/dav/"), "bob", "pa:ss"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.rfind("PROPFIND /dav/ HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nDepth: 0\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n"), std::string::npos);
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), WebDAVClient::quotaRequestBody());
  }
  EXPECT_EQ(requests[0].find("Authorization"), std::string::npos) << "no credential before the challenge";
  EXPECT_NE(requests[1].find("\r\nAuthorization: Basic " + platform::security::base64Encode("bob:pa:ss") + "\r\n"),
            std::string::npos);
}

TEST(WebDAVClient, SendsTheCredentialNeitherToAnotherSchemeNorAcrossARedirect) {
  RecordingSocket elsewhere({answer("207 Multi-Status")});
  RecordingSocket digestOnly({answer("401 Unauthorized", "WWW-Authenticate: Digest realm=\"x\", nonce=\"1\"\r\n")});
  platform::ErrorPtr error;
  EXPECT_FALSE(reachable(digestOnly.url("/dav/"), "bob", "pw", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription(), "The server answered with HTTP status 401.");
  EXPECT_EQ(digestOnly.requests().size(), 1u);

  RecordingSocket moving({answer("302 Found", "Location: " + elsewhere.url("/dav/") + "\r\n")});
  EXPECT_FALSE(reachable(moving.url("/dav/"), "bob", "pw", &error));
  EXPECT_FALSE(error) << "a redirect is no error";
  EXPECT_TRUE(elsewhere.requests().empty());
}

// ---- Checks whose user leaves ------------------------------------------------------------------

/// The result of a check that its user's end stopped.
bool stoppedByTheEnd(const Outcome& outcome) {
  if (outcome.error() != Kind::shareConnectionError) return false;
  const auto network = std::dynamic_pointer_cast<const platform::NetworkError>(outcome.result->error().underlyingError);
  return network && network->kind() == platform::NetworkError::Kind::cancelled;
}

/// Whether a connection to `listener` waits to be accepted.
bool connectionWaiting(const platform::testing::LoopbackListener& listener) {
  pollfd waiting{listener.fd(), POLLIN, 0};
  return ::poll(&waiting, 1, 0) > 0;
}

TEST_F(ConnectionChecksTest, ACheckStoppedBeforeItConnectsSendsNothingAndAnswersCancelled) {
  platform::testing::LoopbackListener host(8);
  const std::string address = "127.0.0.1:" + std::to_string(host.port()) + "/share";
  Share dav(ShareProtocol::webDAV, "http://" + address, "u");
  Share smbShare(ShareProtocol::smb, "smb://" + address, "u");
  for (auto* share : {&dav, &smbShare}) share->setNewPassword("p");
  auto stopped = std::make_shared<CheckStop>();
  stopped->stop();
  EXPECT_TRUE(stoppedByTheEnd(check(webDAV, dav, stopped)));
  EXPECT_TRUE(stoppedByTheEnd(check(smb, smbShare, stopped)));
  EXPECT_FALSE(connectionWaiting(host)) << "a stopped check connected";
}

TEST_F(ConnectionChecksTest, AWebDAVCheckUnderWayWhenItsUserLeavesAnswersNoChallengeAndRecordsNothing) {
  // The server holds its answer to the first request, a challenge, until the user has left.
  RecordingSocket server(
      {answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"files\"\r\n"), answer("207 Multi-Status")},
      /*holdFirst=*/true);
  auto session = userSession();
  auto manager = managerOf(session);
  auto share = std::make_shared<Share>(ShareProtocol::webDAV, server.url("/dav/"), "bob");
  share->setNewPassword("pa:ss");
  std::vector<ShareManager::SharePtr> completions;
  manager->checkConnection(share, [&](const ShareManager::SharePtr& checked) { completions.push_back(checked); });

  auto& loop = platform::RunLoop::main();
  ASSERT_TRUE(loop.runUntil([&] { return server.requests().size() == 1; }, platform::Seconds(30)));
  session->lifetime->end();
  server.release();
  ASSERT_TRUE(loop.runUntil([&] { return !completions.empty(); }, platform::Seconds(30)));
  loop.runUntilIdle();

  EXPECT_EQ(server.requests().size(), 1u) << "the check went on after its user left";
  EXPECT_EQ(completions, std::vector<ShareManager::SharePtr>{nullptr}) << "the completion is told once, with no share";
  EXPECT_FALSE(share->connectionCheckResult());
}

/// A loopback relay between SMB clients and a server. It passes what a client sends on at once and
/// holds the server's first answer until `release()`; it names each message a client sends (by
/// its SMB2 command) and counts what came after `markStop()`.
class HoldingRelay {
 public:
  explicit HoldingRelay(int serverPort) : serverPort_(serverPort) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
    thread_ = std::thread([this] { serve(); });
  }
  ~HoldingRelay() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake();
    thread_.join();
    for (const auto& connection : connections_) {
      ::close(connection.client);
      ::close(connection.server);
    }
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

  int port() const { return listener_.port(); }
  bool answerHeld() {
    std::lock_guard lock(mutex_);
    return !held_.empty();
  }
  void markStop() {
    std::lock_guard lock(mutex_);
    sentAtStop_ = sent_.size();
    bytesAtStop_ = bytesFromClients_;
    connectionsAtStop_ = connections_.size();
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    wake();
  }
  /// Ends every connection at the server's side, as a server that drops its clients.
  void dropAll() {
    std::lock_guard lock(mutex_);
    for (const auto& connection : connections_) {
      ::shutdown(connection.client, SHUT_RDWR);
      ::shutdown(connection.server, SHUT_RDWR);
    }
  }
  /// The connections that clients made.
  std::size_t connections() {
    std::lock_guard lock(mutex_);
    return connections_.size();
  }
  /// Every client's connection is closed.
  bool clientsGone() {
    std::lock_guard lock(mutex_);
    return std::all_of(connections_.begin(), connections_.end(), [](const auto& c) { return c.clientClosed; });
  }
  /// What the clients sent after the stop: their messages, their bytes and their new connections.
  struct AfterStop {
    std::vector<std::string> messages;
    std::size_t bytes = 0;
    std::size_t connections = 0;
  };
  AfterStop afterStop() {
    std::lock_guard lock(mutex_);
    return {{sent_.begin() + static_cast<std::ptrdiff_t>(sentAtStop_), sent_.end()},
            bytesFromClients_ - bytesAtStop_,
            connections_.size() - connectionsAtStop_};
  }

 private:
  struct Connection {
    int client = -1;
    int server = -1;
    std::string fromClient;  ///< the start of a message not yet whole
    bool clientClosed = false;
    bool serverClosed = false;
  };

  static std::string commandName(const std::string& message) {
    static const char* const kNames[] = {
        "NEGOTIATE",       "SESSION_SETUP", "LOGOFF",     "TREE_CONNECT", "TREE_DISCONNECT", "CREATE", "CLOSE",
        "FLUSH",           "READ",          "WRITE",      "LOCK",         "IOCTL",           "CANCEL", "ECHO",
        "QUERY_DIRECTORY", "CHANGE_NOTIFY", "QUERY_INFO", "SET_INFO",     "OPLOCK_BREAK"};
    if (message.size() >= 18 && message.compare(4, 4, "\xFESMB") == 0) {
      const auto command = static_cast<unsigned char>(message[16]) | static_cast<unsigned char>(message[17]) << 8;
      if (command < static_cast<int>(std::size(kNames))) return kNames[command];
    }
    if (message.size() >= 8 && message.compare(4, 4, "\xFFSMB") == 0) return "SMB1";
    return "unknown";
  }

  void wake() { (void)::write(wake_[1], "x", 1); }

  static void sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
      const auto n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  void accept() {
    Connection connection;
    connection.client = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    connection.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
    if (connection.client < 0 || connection.server < 0 ||
        ::connect(connection.server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ADD_FAILURE() << "the relay could not reach the server";
    }
    connections_.push_back(std::move(connection));
  }

  /// Passes what the client sent on; false once it closed.
  bool fromClient(Connection& connection) {
    char buffer[65536];
    const auto n = ::read(connection.client, buffer, sizeof buffer);
    if (n <= 0) return false;
    bytesFromClients_ += static_cast<std::size_t>(n);
    sendAll(connection.server, buffer, static_cast<std::size_t>(n));
    // Each message comes after a 4-byte header that ends in its length (big-endian, 24 bits).
    auto& pending = connection.fromClient;
    pending.append(buffer, static_cast<std::size_t>(n));
    while (pending.size() >= 4) {
      const std::size_t length = static_cast<unsigned char>(pending[1]) << 16 |
                                 static_cast<unsigned char>(pending[2]) << 8 | static_cast<unsigned char>(pending[3]);
      if (pending.size() < 4 + length) break;
      sent_.push_back(commandName(pending.substr(0, 4 + length)));
      pending.erase(0, 4 + length);
    }
    return true;
  }

  /// Passes the server's answer on, or holds the first; false once it closed.
  bool fromServer(Connection& connection, bool first) {
    char buffer[65536];
    const auto n = ::read(connection.server, buffer, sizeof buffer);
    if (n <= 0) return false;
    if (first && !released_) {
      held_.append(buffer, static_cast<std::size_t>(n));
    } else {
      sendAll(connection.client, buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  void serve() {
    bool heldSent = false;
    for (;;) {
      std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
      {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        if (released_ && !heldSent && !connections_.empty()) {
          sendAll(connections_.front().client, held_.data(), held_.size());
          heldSent = true;
        }
        for (const auto& connection : connections_) {
          fds.push_back({connection.clientClosed ? -1 : connection.client, POLLIN, 0});
          fds.push_back({connection.serverClosed ? -1 : connection.server, POLLIN, 0});
        }
      }
      if (::poll(fds.data(), fds.size(), -1) < 0) return;
      std::lock_guard lock(mutex_);
      if (fds[0].revents) {
        char drained[16];
        (void)::read(wake_[0], drained, sizeof drained);
      }
      for (std::size_t i = 0; i < connections_.size(); ++i) {
        auto& connection = connections_[i];
        if (fds[2 + 2 * i].revents && !fromClient(connection)) connection.clientClosed = true;
        if (fds[3 + 2 * i].revents && !fromServer(connection, i == 0)) connection.serverClosed = true;
      }
      if (fds[1].revents) accept();
    }
  }

  const int serverPort_;
  platform::testing::LoopbackListener listener_{8};
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Connection> connections_;
  std::vector<std::string> sent_;
  std::string held_;
  std::size_t bytesFromClients_ = 0;
  std::size_t sentAtStop_ = 0;
  std::size_t bytesAtStop_ = 0;
  std::size_t connectionsAtStop_ = 0;
  bool released_ = false;
  bool ending_ = false;
};

TEST_F(ConnectionChecksTest, AnSMBCheckUnderWayWhenItsUserLeavesSendsNothingMoreAndRecordsNothing) {
  // The library asks for the credential before it connects: when the server's first answer is
  // held, the check has the user's password.
  const auto server = *platform::URL::fromString(service("BRENVOLD_SMB_URL"));
  const auto user = service("BRENVOLD_SMB_USER");
  const auto password = service("BRENVOLD_SMB_PASSWORD");
  for (const bool userLeaves : {false, true}) {
    SCOPED_TRACE(userLeaves ? "the user leaves" : "the user stays");
    HoldingRelay relay(server.port().value_or(0));
    auto session = userSession();
    auto manager = managerOf(session);
    auto share = std::make_shared<Share>(
        ShareProtocol::smb, "smb://127.0.0.1:" + std::to_string(relay.port()) + "/" + server.lastPathComponent(), user);
    share->setNewPassword(password);
    std::vector<ShareManager::SharePtr> completions;
    manager->checkConnection(share, [&](const ShareManager::SharePtr& checked) { completions.push_back(checked); });

    auto& loop = platform::RunLoop::main();
    ASSERT_TRUE(loop.runUntil([&] { return relay.answerHeld(); }, platform::Seconds(60)));
    relay.markStop();
    if (userLeaves) session->lifetime->end();
    relay.release();
    ASSERT_TRUE(loop.runUntil([&] { return !completions.empty() && relay.clientsGone(); }, platform::Seconds(60)));
    loop.runUntilIdle();

    const auto after = relay.afterStop();
    if (!userLeaves) {
      EXPECT_EQ(completions, std::vector<ShareManager::SharePtr>{share});
      ASSERT_TRUE(share->connectionCheckResult());
      EXPECT_TRUE(share->connectionCheckResult()->ok()) << "the check through the relay opens the share";
      EXPECT_NE(std::find(after.messages.begin(), after.messages.end(), "TREE_CONNECT"), after.messages.end());
      continue;
    }
    std::string names;
    for (const auto& name : after.messages) names += " " + name;
    EXPECT_EQ(after.bytes, 0u) << "sent after the user left:" << names;
    EXPECT_EQ(after.connections, 0u);
    EXPECT_EQ(completions, std::vector<ShareManager::SharePtr>{nullptr})
        << "the completion is told once, with no share";
    EXPECT_FALSE(share->connectionCheckResult());
  }
}

TEST_F(ConnectionChecksTest, AProgramReusesItsSignedInConnectionOnlyForTheSameServerShareAndCredential) {
  const auto server = *platform::URL::fromString(service("BRENVOLD_SMB_URL"));
  const auto user = service("BRENVOLD_SMB_USER");
  const auto password = service("BRENVOLD_SMB_PASSWORD");
  const auto shareName = server.lastPathComponent();
  // The relay counts the program's connections to the server.
  HoldingRelay relay(server.port().value_or(0));
  relay.release();
  const auto at = [](int port, const std::string& share) {
    return "smb://127.0.0.1:" + std::to_string(port) + "/" + share;
  };
  const auto url = at(relay.port(), shareName);
  const auto other = at(relay.port(), service("BRENVOLD_SMB_OTHER_SHARE"));
  const auto closed = at(relay.port(), service("BRENVOLD_SMB_CLOSED_SHARE"));
  const auto missing = at(relay.port(), "no-such-share");
  const auto started = SMBCheckProcess::started();
  auto made = startedProgram();
  ASSERT_TRUE(made);
  auto& program = *made;
  struct Case {
    const char* what;
    SMBCheckRequest request;
    long error;  ///< 0: the share opened
    std::size_t newConnections;
  };
  const Case cases[] = {
      {"the first check signs in", {url, user, password}, 0, 1},
      {"the same check again takes the signed-in connection", {url, user, password}, 0, 0},
      {"and again", {url, user, password}, 0, 0},
      {"another password for the same share and user", {url, user, "wrong"}, EACCES, 1},
      {"the right password after a refusal", {url, user, password}, 0, 1},
      {"the same again", {url, user, password}, 0, 0},
      {"another user", {url, "someone-else", password}, EACCES, 1},
      {"the right user after a refusal", {url, user, password}, 0, 1},
      {"the same host on a port where nothing listens", {at(closedPort(), shareName), user, password}, ECONNREFUSED, 0},
      {"the relay's port again", {url, user, password}, 0, 1},
      // Each share is the server's own verdict on a connection of its own: another share's
      // connection never answers for it.
      {"another share of the same server", {other, user, password}, 0, 1},
      {"the other share again", {other, user, password}, 0, 0},
      {"a share that the server does not have", {missing, user, password}, ENOENT, 1},
      {"a share that opened before", {url, user, password}, 0, 1},
      {"a share that the server keeps from the user", {closed, user, password}, EACCES, 1},
      {"another password for another share", {other, user, "wrong"}, EACCES, 1},
      {"the share after another one", {url, user, password}, 0, 1},
      {"another timeout", {url, user, password, 15000}, 0, 1},
      {"the default timeout again", {url, user, password}, 0, 1},
      {"the same again", {url, user, password}, 0, 0},
  };
  for (const auto& [what, request, error, newConnections] : cases) {
    SCOPED_TRACE(what);
    const auto before = relay.connections();
    const auto answer = checkAlone(program, request);
    ASSERT_TRUE(answer);
    if (error == 0) {
      EXPECT_EQ(answer->outcome, SMBCheckAnswer::Outcome::opened)
          << (answer->error ? answer->error->localizedDescription() : "");
    } else {
      EXPECT_EQ(answer->outcome, SMBCheckAnswer::Outcome::notOpened);
      ASSERT_TRUE(answer->error);
      EXPECT_EQ(answer->error->code(), error) << answer->error->localizedDescription();
    }
    EXPECT_EQ(relay.connections() - before, newConnections);
  }

  // The server drops the kept connection (after the library's last look at it): the next check
  // opens the share on a new one, which the check after it takes.
  relay.dropAll();
  for (const std::size_t newConnections : {1u, 0u}) {
    const auto before = relay.connections();
    const auto answer = checkAlone(program, {url, user, password});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, SMBCheckAnswer::Outcome::opened)
        << (answer->error ? answer->error->localizedDescription() : "");
    EXPECT_EQ(relay.connections() - before, newConnections);
  }
  EXPECT_TRUE(program.usable());
  EXPECT_EQ(SMBCheckProcess::started() - started, 1u);
}

TEST_F(ConnectionChecksTest, AStoppedCheckEndsItsProgramAndTheNextCheckHasANewOne) {
  const auto url = service("BRENVOLD_SMB_URL");
  const auto server = *platform::URL::fromString(url);
  const auto user = service("BRENVOLD_SMB_USER");
  const auto password = service("BRENVOLD_SMB_PASSWORD");
  const auto started = SMBCheckProcess::started();
  // The program of a check that answered takes the next, which the relay holds once it has the
  // password and its stop stops.
  EXPECT_TRUE(checkSMB(url, user, password).reachable());
  HoldingRelay relay(server.port().value_or(0));
  Share held(ShareProtocol::smb, "smb://127.0.0.1:" + std::to_string(relay.port()) + "/" + server.lastPathComponent(),
             user);
  held.setNewPassword(password);
  auto stop = std::make_shared<CheckStop>();
  Outcome stopped;
  std::thread checking([&] { stopped = check(smb, held, stop); });
  auto& loop = platform::RunLoop::main();
  const bool reached = loop.runUntil([&] { return relay.answerHeld(); }, platform::Seconds(60));
  relay.markStop();
  stop->stop();
  relay.release();
  checking.join();
  ASSERT_TRUE(reached);
  EXPECT_TRUE(stoppedByTheEnd(stopped));
  ASSERT_TRUE(loop.runUntil([&] { return relay.clientsGone(); }, platform::Seconds(60)));
  EXPECT_EQ(relay.afterStop().bytes, 0u) << "sent after the stop";
  EXPECT_EQ(SMBCheckProcess::started() - started, 1u);
  EXPECT_EQ(checkProgramsOfThisProcess(), 0u) << "the stopped check's program lives on";

  EXPECT_TRUE(checkSMB(url, user, password).reachable());
  EXPECT_EQ(SMBCheckProcess::started() - started, 2u);
}

}  // namespace
}  // namespace brenvold::testing
