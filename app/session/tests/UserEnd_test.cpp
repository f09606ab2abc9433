// SPDX-License-Identifier: Apache-2.0
// Ending a user cancels what runs for that user: the server sees each of the user's connections
// closed, the user's timers do not fire, and nothing that was on its way writes anything. Each
// piece of cancelled work whose caller waits completes exactly once, with its failure; a picture's
// targets hear nothing (UserLifetime.h).
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DataManagerFixture.h"
#include "SessionFixture.h"

#include "app/education/TeacherConsole.h"
#include "app/files/DefaultSMBConnectionChecker.h"
#include "app/files/DefaultWebDAVConnectionChecker.h"
#include "app/files/KeychainAccessor.h"
#include "app/files/ShareManager.h"
#include "app/shell/CameraCommands.h"
#include "app/shell/EducationSessionAdapter.h"
#include "app/shell/SignedInUserSession.h"
#include "app/support/LoadNotificationTarget.h"
#include "app/support/MainQueue.h"
#include "kit/devices/PushDeviceApi.h"
#include "platform/media/CaptureAuthorization.h"
#include "platform/testing/LoopbackListener.h"

namespace brenvold::testing {
namespace {

/// Remembers whether a picture's load was told.
struct PictureTarget : LoadNotificationTarget {
  bool told = false;
  bool imageLoaded(const platform::ui::ImagePtr&, const std::string&) override {
    told = true;
    return true;
  }
};

class UserEndTest : public DataManagerTest {
 protected:
  /// Each user gets the program's teacher console and camera prompts.
  void SetUp() override {
    makeParts = {[this](UserSession& user) -> std::shared_ptr<UserSessionPart> {
                   auto made = TeacherConsole::make(makeEducationSession(user.shared_from_this(), std::nullopt));
                   console = made;
                   return made;
                 },
                 [](UserSession&) { return makeAccessPromptsPart(); }};
    platform::media::CaptureAuthorization::shared().resetForTesting();
    DataManagerTest::SetUp();
  }
  void TearDown() override {
    DataManagerTest::TearDown();
    platform::media::CaptureAuthorization::shared().resetForTesting();
  }

  /// Accepts `count` connections on `listener` while the main loop runs the loads that make them;
  /// fewer when they do not come within ten seconds.
  std::vector<int> accept(const platform::testing::LoopbackListener& listener, std::size_t count) {
    std::vector<int> accepted;
    pumpUntil([&] {
      pollfd waiting{listener.fd(), POLLIN, 0};
      if (::poll(&waiting, 1, 0) > 0) {
        if (const int fd = ::accept(listener.fd(), nullptr, nullptr); fd >= 0) accepted.push_back(fd);
      }
      return accepted.size() >= count;
    });
    return accepted;
  }
  /// The peer of `fd` closed the connection (what it sent before is read and dropped), seen within
  /// ten seconds of the main loop running.
  bool closedByPeer(int fd) {
    return pumpUntil([fd] {
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, 0) <= 0) return false;
      char bytes[4096];
      return ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT) == 0;
    });
  }

  /// The teacher console of the user whose session runs.
  std::weak_ptr<TeacherConsole> console;
};

TEST_F(UserEndTest, EndingAUserClosesItsConnectionsStopsItsTimersAndNothingLateWritesAnything) {
  // A server that takes every request and answers none.
  platform::testing::LoopbackListener silent(8);
  // The login (an older client's connection) waits for its answer ...
  ASSERT_TRUE(manager->beginLogin().loginWithUser("emma.employee", "demo-emma-2024", silent.url(), recorder));
  const auto user = manager->user();
  // ... a kit request runs on the user's URL session (the login's server is the kit's) ...
  std::vector<std::shared_ptr<brenvoldkit::UserInfoWrapper>> authorizations;
  user->newer()->loadCurrentAuthorizationWithCurrentAuthorizationLoadedHandler(
      [&](auto authorization) { authorizations.push_back(std::move(authorization)); });
  // ... a picture downloads, and a timer of the user waits.
  PictureTarget picture;
  EXPECT_FALSE(pictures->loadImageWithURL(silent.url() + "/icon.png", &picture));
  bool fired = false;
  postToMainAfter(platform::Seconds(1), user->token(), [&] { fired = true; });

  const auto connections = accept(silent, 3);
  ASSERT_EQ(connections.size(), 3u) << "the login, the kit request and the picture each open one";
  manager->logout();
  for (const int fd : connections) {
    EXPECT_TRUE(closedByPeer(fd)) << "a connection of the user who left stays open";
    ::close(fd);
  }
  clock->advance(platform::Seconds(2));
  platform::RunLoop::main().runUntilIdle();

  EXPECT_FALSE(fired);
  EXPECT_EQ(recorder->answers, std::vector<std::string>{"failed"}) << "the waiting login gets its one answer";
  // The cancelled kit request completes once, with nothing.
  EXPECT_EQ(authorizations, std::vector<std::shared_ptr<brenvoldkit::UserInfoWrapper>>{nullptr});
  EXPECT_FALSE(user->newer()->currentAuthorization());
  EXPECT_FALSE(picture.told);
  EXPECT_EQ(pictures->runningDownloads(), 0u);
  EXPECT_NE(manager->user(), user) << "the next login has a user object of its own";
}

TEST_F(UserEndTest, EachPieceOfWorkTheEndCancelsCompletesExactlyOnceWithItsFailure) {
  platform::testing::LoopbackListener silent(16);
  ASSERT_TRUE(manager->beginLogin().loginWithUser("emma.employee", "demo-emma-2024", silent.url(), recorder));
  const auto user = manager->user();
  const auto teacher = console.lock();
  ASSERT_TRUE(teacher);
  // What each piece of work got, "failed" for its failure value.
  std::map<std::string, std::vector<std::string>> completions;
  const auto told = [&](const std::string& work, bool failed) {
    completions[work].emplace_back(failed ? "failed" : "succeeded");
  };

  // Requests of the user's URL session (the login's server is the kit's).
  user->newer()->loadCurrentAuthorizationWithCurrentAuthorizationLoadedHandler(
      [&](const auto& authorization) { told("kit request", !authorization); });
  user->newer()->createAppDeployment(makeVersion("app-1", "version-1"),
                                     [&](const auto& deployment) { told("deployment", !deployment); });
  brenvoldkit::PushDeviceApi::get("push-1", [&](const auto& device) { told("push-device call", !device); });
  brenvoldkit::LessonTemplate lessonTemplate;
  lessonTemplate.setUuid("template-1");
  brenvoldkit::Course course;
  course.uuid = "course-1";
  teacher->createLesson(lessonTemplate, course, [&](const auto& lesson) { told("teacher console", !lesson); });
  // A share check of the user's WebDAV share.
  platform::FileProviderManager fileProvider;
  const auto credentials = KeychainAccessor::shared();
  auto shares =
      std::make_shared<ShareManager>(nullptr, std::make_shared<DefaultSMBConnectionChecker>(credentials),
                                     std::make_shared<DefaultWebDAVConnectionChecker>(credentials),
                                     ShareManager::Environment{.session = std::make_shared<SignedInUserSession>(user),
                                                               .credentials = credentials,
                                                               .fileProvider = &fileProvider,
                                                               .appGroupDefaultsSupplier = [] { return nullptr; }});
  auto share = std::make_shared<Share>(Share::ShareProtocol::webDAV, silent.url() + "/dav/", "emma");
  share->setNewPassword("share-password");
  shares->checkConnection(share, [&](const auto& checked) { told("share check", !checked); });
  // The camera asks for access.
  platform::media::CaptureAuthorization::shared().requestAccess(platform::media::CaptureMediaType::video,
                                                                [&](bool granted) { told("camera prompt", !granted); });

  const auto connections = accept(silent, 6);
  ASSERT_EQ(connections.size(), 6u) << "the login, four requests and the share check each open one";
  manager->logout();
  const std::vector<std::string> cancelled{"kit request",     "deployment",  "push-device call",
                                           "teacher console", "share check", "camera prompt"};
  EXPECT_TRUE(pumpUntil([&] { return completions.size() == cancelled.size() && !recorder->answers.empty(); }));
  for (const int fd : connections) EXPECT_TRUE(closedByPeer(fd));
  pumpUntil([&] { return idle(); });
  for (const int fd : connections) ::close(fd);

  for (const auto& work : cancelled) {
    EXPECT_EQ(completions[work], std::vector<std::string>{"failed"}) << work;
  }
  EXPECT_EQ(recorder->answers, std::vector<std::string>{"failed"}) << "the waiting login";
  EXPECT_FALSE(share->connectionCheckResult());
  EXPECT_TRUE(platform::media::CaptureAuthorization::shared().pendingPrompts().empty());
  EXPECT_EQ(
      platform::media::CaptureAuthorization::shared().authorizationStatus(platform::media::CaptureMediaType::video),
      platform::media::AuthorizationStatus::notDetermined);
}

}  // namespace
}  // namespace brenvold::testing
