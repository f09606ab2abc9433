// SPDX-License-Identifier: Apache-2.0
// A request started for a signed-in user whose answer arrives after the user has left, by every way
// of leaving, belongs to a user who is gone: it writes, shows, announces and sends nothing. The
// program against the demo server; the request is held at the server until the user has left.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>

#include "app/login/InvitationLinkScreen.h"
#include "app/login/LoginViewController.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/UserModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"

namespace brenvold::testing {
namespace {

inline const std::string kTara = "0b000000-0000-4000-8000-000000000003";

/// How a signed-in user leaves.
enum class Leaving { logout, refused, invitation, withdrawn };

const char* nameOf(Leaving way) {
  switch (way) {
    case Leaving::logout:
      return "logout";
    case Leaving::refused:
      return "refused401";
    case Leaving::invitation:
      return "invitation";
    case Leaving::withdrawn:
      return "withdrawn";
  }
  return "";
}

/// Where the user signs in: a phone and a teacher's tablet stay unenrolled; on a tablet the
/// enrolment lookup binds the demo's unbound tablet to its user; the shared tablet is enrolled.
enum class Device { phone, tablet, sharedTablet, teachersTablet };

/// A request the application starts for a signed-in user.
struct Request {
  const char* name;
  Device device;
  /// The driver's lines that sign the user in.
  std::string signIn;
  /// "METHOD /path" of the request.
  std::string request;
  /// The driver's lines that start it in the running session; none: the sign-in does.
  std::string trigger;
  /// The driver's lines that lead up to the trigger (their own requests may look alike), and
  /// the text they must leave on screen.
  std::string prepare = {};
  std::string ready = {};
};

const std::string kEmma =
    "tap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\n"
    "type Password demo-emma-2024\\n\n";
const std::string kTaraSignIn =
    "tap Agree\ntap Next\ntype \"User name or e-mail\" tara.teacher\\n\n"
    "type Password demo-tara-2024\\n\n";
const std::string kRick =
    "tap Agree\ntap Next\ntype \"User name or e-mail\" rick.reviewer\\n\n"
    "type Password demo-rick-2024\\n\n";
/// On the shared tablet (whose login screen does not sign anybody in by itself).
const std::string kSam =
    "tap Agree\ntype \"User name or e-mail\" sam.student\ntap Next\ntype Password demo-sam-2024\n"
    "tap Login\n";

const std::vector<Request> kRequests{
    // The login's chain.
    {"settings", Device::phone, kEmma, "GET /brenvold/api/v1/settings", ""},
    {"user", Device::phone, kEmma, "GET /vizaz/system/security/currentAuthorization", ""},
    {"enrolment_lookup", Device::tablet, kEmma, "GET /brenvold/api/v1/devices/unbounded", ""},
    {"courses", Device::teachersTablet, kTaraSignIn, "GET /brenvold/api/v1/education/users/" + kTara + "/courses", ""},
    {"app_list", Device::phone, kEmma, "GET /brenvold/api/v1/apps", ""},
    {"push_registration", Device::phone, kEmma, "POST /brenvold/api/v1/push/devices", ""},
    {"templates", Device::teachersTablet, kTaraSignIn, "GET /brenvold/api/v1/education/lesson/templates", ""},
    // What the signed-in user starts.
    {"device_record", Device::sharedTablet, kSam, "GET /brenvold/api/v1/devices/" + kSharedTablet,
     "background\nforeground\n"},
    {"compliance", Device::sharedTablet, kSam,
     "GET /brenvold/api/v1/devices/" + kSharedTablet + "/complianceViolations", "menu\nselect 3.1\n"},
    {"share_configuration", Device::sharedTablet, kSam, "GET /brenvold/api/v1/authorizedDevice/filesConfigurations",
     "background\nforeground\n"},
    {"deployment", Device::sharedTablet, kSam, "POST /brenvold/api/v1/apps/[^/]+/versions/[^/]+/deployments",
     "menu\nselect 2.1\ntype Search Lib\ntap Install\n"},
    {"unsubscribe", Device::sharedTablet, kSam, "PUT /brenvold/api/v1/push/devices/[^/]+", "tap Unsubscribe\n",
     // Once the install is done, the app's screen offers to unsubscribe.
     "menu\nselect 2.1\ntype Search Lib\ntap Install\nwait 3\nbackground\nforeground\nselect 2.1\n",
     "Button #secondaryAction \"Unsubscribe\"\n"},
    {"public_store_search", Device::phone, kEmma, "GET /vizaz/external/rest/appstores/APPLE/search",
     "menu\nselect 1.3\ntype Search Atlas\\n\n"},
    {"lesson_creation", Device::teachersTablet, kTaraSignIn, "POST /brenvold/api/v1/education/lessons",
     "tap Exit\ntap Maths 7a\ntap Maths practice\ntap Enter classroom\n"},
    {"review_decision", Device::phone, kRick, "PUT /brenvold/api/v1/apps/[^/]+/versions/[^/]+/approve",
     "menu\nselect 1.1\ntap REVIEW\ntap Categories\ntap Group apps by category\nback\nselect 1.1\nselect 2.3\n"
     "tap Approve\ntap Approve\n"},
};

using Case = std::tuple<Request, Leaving>;

class SessionEndTest : public EmployeeJourneyFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    announced_ = platform::NotificationCenter::defaultCenter().addObserver("", nullptr,
                                                                           [this](const platform::Notification& note) {
                                                                             if (left_)
                                                                               announcements.push_back(note.name);
                                                                           });
    // What the program starts to send after the user left (a request started before may reach
    // the server later).
    platform::HttpTransport::setStartObserverForTesting([this](const platform::URLRequest& request) {
      std::lock_guard lock(mutex_);
      if (left_) sentAfterLeaving.push_back(request.httpMethod() + " " + request.url().path());
    });
  }
  void TearDown() override {
    platform::HttpTransport::setStartObserverForTesting(nullptr);
    announced_ = {};
    EmployeeJourneyFixture::TearDown();
  }

  /// The user leaves, on the main loop, as `way` does it.
  void leave(Leaving way) {
    auto& application = platform::ui::Application::shared();
    switch (way) {
      case Leaving::logout:
        // As the side menu's logout does.
        platform::NotificationCenter::defaultCenter().post("BrenvoldLogout");
        break;
      case Leaving::refused:
        // As a refused answer of the older client does.
        platform::NotificationCenter::defaultCenter().post("BrenvoldLogout", nullptr, {{"statusCode", 401}});
        break;
      case Leaving::invitation:
        application.deliverUserActivity({platform::ui::UserActivity::browsingWeb, link_});
        break;
      case Leaving::withdrawn:
        application.deliverRemoteNotification({{"COMMAND", "STATE_WITHDRAWN"}});
        break;
    }
  }

  /// When `request` reaches the server (once), the user leaves on the main loop; the server answers
  /// once that has run.
  void leaveWhenAsked(const std::string& request, Leaving way) {
    setOnRequest([this, request, way](const std::string& received) {
      if (!std::regex_match(received, std::regex(request))) return;
      {
        std::lock_guard lock(mutex_);
        if (asked_) return;
        asked_ = true;
      }
      platform::RunLoop::main().post([this, way] {
        leave(way);
        defaultsAtLeaving_ = platform::UserDefaults::standard()->dictionaryRepresentation();
        atLeaving = snapshot();
        std::lock_guard lock(mutex_);
        left_ = true;
        leftSignal_.notify_all();
      });
      std::unique_lock lock(mutex_);
      leftSignal_.wait_for(lock, std::chrono::seconds(20), [this] { return left_; });
    });
  }

  /// What the program keeps of its users, as text by name.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    const auto pointer = [](const void* held) {
      std::ostringstream text;
      text << held;
      return text.str();
    };
    const auto& manager = coordinator();
    out["user model"] = pointer(manager->models().userModel().get());
    out["server settings"] = pointer(manager->models().serverSettings().get());
    out["app list"] = pointer(manager->models().applicationList().get());
    out["review workflow"] = pointer(manager->models().reviewWorkflowModel().get());
    out["compliance"] = pointer(manager->models().complianceViolationsModel().get());
    out["public store hits"] = std::to_string(manager->models().requestedPublicApps().size());
    out["installing"] = std::to_string(manager->installer().installingApplications().size());
    const auto& newer = manager->modern();
    // The shared device's login screen reads the organisation's authorization, which names no user.
    const auto& authorization = newer->currentAuthorization();
    out["authorized user"] = authorization && authorization->user ? authorization->user->uuid.value_or("?") : "(none)";
    out["courses"] = std::to_string(newer->education().teacherCourses.size());
    out["installing apps"] = std::to_string(newer->managedDevice().installingApps.size());
    const auto& push = newer->pushDeviceRecord();
    out["push device"] =
        push ? push->uuid.value_or("(none)") + " " + std::to_string(push->subscribedApps().size()) : "(no device)";
    // Each stored setting by name (its value compared by identity of content).
    for (const auto& [key, value] : platform::UserDefaults::standard()->dictionaryRepresentation()) {
      const auto& before = defaultsAtLeaving_;
      const auto found = before.find(key);
      out["setting " + key] = found == before.end() ? "(new)" : found->second == value ? "(as before)" : "(changed)";
    }
    std::string items;
    for (const auto& item : keychain->allItems()) {
      items += item.service + "/" + item.account.value_or("") + "=";
      if (item.data) items.append(item.data->begin(), item.data->end());
      items += "; ";
    }
    out["keychain"] = items;
    return out;
  }

  /// The login screen is the root, with nothing over it but an invitation or an alert.
  bool onTheLoginScreen() {
    auto root =
        std::dynamic_pointer_cast<platform::ui::NavigationController>(program()->window()->rootViewController());
    if (!root || !std::dynamic_pointer_cast<LoginViewController>(root->topViewController())) return false;
    for (auto shown = root->presentedViewController(); shown; shown = shown->presentedViewController()) {
      auto front = shown;
      if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(shown))
        front = navigation->topViewController();
      if (!std::dynamic_pointer_cast<InvitationLinkScreen>(front) &&
          !std::dynamic_pointer_cast<platform::ui::AlertController>(front))
        return false;
    }
    return true;
  }

  std::map<std::string, std::string> atLeaving;
  /// "METHOD /path" of the requests started after the user left.
  std::vector<std::string> sentAfterLeaving;
  /// Notifications posted after the user left.
  std::vector<std::string> announcements;

  std::string link_;

 private:
  platform::UserDefaults::Dictionary defaultsAtLeaving_;
  std::mutex mutex_;
  std::condition_variable leftSignal_;
  bool asked_ = false;
  bool left_ = false;
  platform::NotificationCenter::ObserverToken announced_;
};

TEST_P(SessionEndTest, AnAnswerForAUserWhoLeftWritesShowsAnnouncesAndSendsNothing) {
  const auto& [request, way] = GetParam();
  link_ = invitationLink();
  ASSERT_FALSE(link_.empty());
  std::vector<std::string> arguments{"--invitation-host", "127.0.0.1"};
  if (request.device != Device::phone) arguments.insert(arguments.end(), {"--device", "tablet"});
  if (request.device == Device::phone || request.device == Device::teachersTablet) keepDeviceUnenrolled();
  if (request.device == Device::sharedTablet) writeSharedTabletConfiguration(dataHome(), server->baseUrl());
  if (request.trigger.empty()) leaveWhenAsked(request.request, way);
  start(arguments);
  send(request.signIn);
  if (!request.prepare.empty()) {
    ASSERT_EQ(send(request.prepare), 0) << out.str();
    ASSERT_NE(out.str().rfind(request.ready), std::string::npos) << out.str();
  }
  if (!request.trigger.empty()) {
    leaveWhenAsked(request.request, way);
    send(request.trigger);
  }
  send("wait 1\nwait 5\n");
  ASSERT_FALSE(atLeaving.empty()) << request.request << " was not asked:\n" << out.str();

  // Nothing of the user is stored, announced or shown; the only requests after the leaving end
  // the user's server session or serve the login screen.
  EXPECT_EQ(snapshot(), atLeaving);
  EXPECT_EQ(announcements, std::vector<std::string>{});
  EXPECT_TRUE(onTheLoginScreen()) << out.str();
  for (const auto& line : sentAfterLeaving) {
    const bool ends = line == "POST /vizaz/security/rest/auth/logout";
    const bool forTheLogin =
        line == "GET /brenvold/api/v1/settings/customLoginSettings" ||
        line == "GET /brenvold/api/v1/devices/" + kUnboundTablet ||
        line == "GET /brenvold/api/v1/devices/" + kSharedTablet ||
        line == "GET /vizaz/security/rest/users/" + kIvyUuid + "/invitations" ||
        // The shared device's login screen names the organisation.
        (request.device == Device::sharedTablet && line == "GET /vizaz/system/security/currentAuthorization");
    EXPECT_TRUE(ends || forTheLogin) << "sent after the user left: " << line;
  }
  const auto& manager = coordinator();
  EXPECT_FALSE(manager->models().userModel());
  const auto& authorization = manager->modern()->currentAuthorization();
  EXPECT_FALSE(authorization && authorization->user);
  EXPECT_TRUE(manager->modern()->education().teacherCourses.empty());
  EXPECT_FALSE(manager->modern()->pushDeviceRecord() && manager->modern()->pushDeviceRecord()->uuid);
  quit();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SessionEndTest,
    ::testing::Combine(::testing::ValuesIn(kRequests),
                       ::testing::Values(Leaving::logout, Leaving::refused, Leaving::invitation, Leaving::withdrawn)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param)); });

}  // namespace
}  // namespace brenvold::testing
