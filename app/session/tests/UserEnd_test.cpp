// SPDX-License-Identifier: Apache-2.0
// Ending a user cancels what runs for that user: the server sees each of the user's connections
// closed, the user's timers do not fire, and nothing that was on its way writes anything.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DataManagerFixture.h"

#include "app/support/LoadNotificationTarget.h"
#include "app/support/MainQueue.h"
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
  // The cancelled kit request completes at most once, and with nothing.
  EXPECT_LE(authorizations.size(), 1u);
  for (const auto& authorization : authorizations) EXPECT_FALSE(authorization);
  EXPECT_FALSE(user->newer()->currentAuthorization());
  EXPECT_FALSE(picture.told);
  EXPECT_EQ(pictures->runningDownloads(), 0u);
  EXPECT_NE(manager->user(), user) << "the next login has a user object of its own";
}

}  // namespace
}  // namespace brenvold::testing
