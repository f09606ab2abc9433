// SPDX-License-Identifier: Apache-2.0
// A request started for a signed-in user whose answer arrives after the user has left, by every way
// of leaving, belongs to a user who is gone: it writes, shows, announces and sends nothing. The
// program against the demo server; the request is held at the server until the user has left.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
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

/// How a signed-in user leaves. The first three end the user at once; with the others the server's
/// answer to a request of the user's session does: the app list refused with 401, the device update
/// answered 404 (the device was reset), the device record saying that the shared device's user is
/// signed out.
enum class Leaving { logout, invitation, withdrawn, refused, deviceReset, sharedDeviceCheck };

const char* nameOf(Leaving way) {
  switch (way) {
    case Leaving::logout:
      return "logout";
    case Leaving::invitation:
      return "invitation";
    case Leaving::withdrawn:
      return "withdrawn";
    case Leaving::refused:
      return "refused401";
    case Leaving::deviceReset:
      return "deviceReset";
    case Leaving::sharedDeviceCheck:
      return "sharedDeviceCheck";
  }
  return "";
}
void PrintTo(Leaving way, std::ostream* out) { *out << nameOf(way); }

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

void PrintTo(const Request& request, std::ostream* out) { *out << request.name; }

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
/// The shared tablet is set up for him (two steps of ten seconds) before its menu opens.
const std::string kSamSetUp = "wait 10\nwait 10\n";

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
     "GET /brenvold/api/v1/devices/" + kSharedTablet + "/complianceViolations", kSamSetUp + "menu\nselect 3.1\n"},
    {"share_configuration", Device::sharedTablet, kSam, "GET /brenvold/api/v1/authorizedDevice/filesConfigurations",
     "background\nforeground\n"},
    {"deployment", Device::sharedTablet, kSam, "POST /brenvold/api/v1/apps/[^/]+/versions/[^/]+/deployments",
     kSamSetUp + "menu\nselect 2.1\ntype Search Lib\ntap Install\n"},
    {"unsubscribe", Device::sharedTablet, kSam, "PUT /brenvold/api/v1/push/devices/[^/]+", "tap Unsubscribe\n",
     // Once the install is done, the app's screen offers to unsubscribe.
     kSamSetUp + "menu\nselect 2.1\ntype Search Lib\ntap Install\nwait 3\nbackground\nforeground\nselect 2.1\n",
     "Button #secondaryAction \"Unsubscribe\"\n"},
    {"public_store_search", Device::phone, kEmma, "GET /vizaz/external/rest/appstores/APPLE/search",
     "menu\nselect 1.3\ntype Search Atlas\\n\n"},
    {"lesson_creation", Device::teachersTablet, kTaraSignIn, "POST /brenvold/api/v1/education/lessons",
     "tap Exit\ntap Maths 7a\ntap Maths practice\ntap Enter classroom\n"},
    {"review_decision", Device::phone, kRick, "PUT /brenvold/api/v1/apps/[^/]+/versions/[^/]+/approve",
     "menu\nselect 1.1\ntap REVIEW\ntap Categories\ntap Group apps by category\nback\nselect 1.1\nselect 2.3\n"
     "tap Approve\ntap Approve\n"},
};

/// The request whose answer ends the user ("METHOD /path") with the ways where the server's answer
/// does; none with the others.
std::string endingRequest(Leaving way) {
  switch (way) {
    case Leaving::refused:
      return "GET /brenvold/api/v1/apps";
    case Leaving::deviceReset:
      return "PUT /brenvold/api/v1/devices/" + kSharedTablet;
    case Leaving::sharedDeviceCheck:
      return "GET /brenvold/api/v1/devices/" + kSharedTablet;
    default:
      return "";
  }
}

/// Whether `way` can end the user while `request` waits. The app list is asked for again (and
/// refused) only once the user's rights are read and while no list load runs. Only an enrolled
/// device sends its device update and checks its shared user, and only the shared tablet is
/// enrolled while its request waits (the tablet's enrolment is the held lookup's answer; the phone
/// and the teacher's tablet stay unenrolled).
bool applies(const Request& request, Leaving way) {
  const std::string name = request.name;
  switch (way) {
    case Leaving::refused:
      return name != "settings" && name != "user" && name != "app_list";
    case Leaving::deviceReset:
    case Leaving::sharedDeviceCheck:
      return request.device == Device::sharedTablet;
    default:
      return true;
  }
}

using Case = std::tuple<Request, Leaving>;

/// An alert's title and message.
using AlertTexts = std::pair<std::optional<std::string>, std::optional<std::string>>;
/// The alerts that rightly stand over the login screen once a user has left: the login screen's own
/// when its automatic login fails, and the failed app list's of a login (or of the reload whose
/// refusal ended the session), its cause in the message.
const std::vector<AlertTexts> kLoginAlerts{{"Connection failed", "Please try again"},
                                           {"Loading Apps has failed", "Please try again."},
                                           {"Loading Apps has failed", "Connection failed."},
                                           {"Loading Apps has failed", "Session has expired."}};
/// Over an invitation on an enrolled device.
const AlertTexts kEnrolledInvitationAlert{
    std::nullopt,
    "This device is already enrolled in your organisation. Accept the invitation, then log in with your new account."};

/// Every request with each of `ways` that can apply to it.
std::vector<Case> casesOf(std::initializer_list<Leaving> ways) {
  std::vector<Case> cases;
  for (const auto& request : kRequests) {
    for (const auto way : ways) {
      if (applies(request, way)) cases.emplace_back(request, way);
    }
  }
  return cases;
}

class SessionEndTest : public EmployeeJourneyFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    announced_ = platform::NotificationCenter::defaultCenter().addObserver(
        "", nullptr, [this](const platform::Notification& note) {
          // The program's own check ends the session this way.
          if (note.name == "BrenvoldLogout" && userLeaving()) return;
          if (left_) announcements.push_back(note.name);
        });
    // What the program starts to send after the user left (a request started before may reach
    // the server later). The user's server session ends with the leaving.
    platform::HttpTransport::setStartObserverForTesting([this](const platform::URLRequest& request) {
      const std::string line = request.httpMethod() + " " + request.url().path();
      if (line == kServerLogout) userLeaving();
      std::lock_guard lock(mutex_);
      if (left_) sentAfterLeaving.push_back(line);
    });
  }
  void TearDown() override {
    platform::HttpTransport::setStartObserverForTesting(nullptr);
    announced_ = {};
    EmployeeJourneyFixture::TearDown();
  }

  static constexpr const char* kServerLogout = "POST /vizaz/security/rest/auth/logout";

  /// The user leaves, on the main loop, as `way` does it; with the server's ways the leaving
  /// follows when the server's answer arrives.
  void leave(Leaving way) {
    auto& application = platform::ui::Application::shared();
    const auto becomeActiveAgain = [&] {
      application.enterBackground();
      application.enterForeground();
    };
    switch (way) {
      case Leaving::logout:
        // As the side menu's logout does.
        platform::NotificationCenter::defaultCenter().post("BrenvoldLogout");
        break;
      case Leaving::invitation:
        application.deliverUserActivity({platform::ui::UserActivity::browsingWeb, link_});
        break;
      case Leaving::withdrawn:
        application.deliverRemoteNotification({{"COMMAND", "STATE_WITHDRAWN"}});
        break;
      case Leaving::refused:
        // A push has the app list loaded again, and the server no longer knows the session.
        server->addFault(*demo::FaultRule::parse("status=401@" + endingRequest(way)));
        application.deliverRemoteNotification({{"aps", {{"content-available", 1}}}});
        break;
      case Leaving::deviceReset:
        // The device was reset on the server: its record is gone when the device sends its update.
        server->addFault(*demo::FaultRule::parse("status=404@" + endingRequest(way)));
        becomeActiveAgain();
        break;
      case Leaving::sharedDeviceCheck:
        // The shared tablet's user was signed out there, as a logout with its headers does.
        server->inspect([](demo::DemoData& data) {
          demo::Json& device = (*data.find("devices", kSharedTablet, "/device/uuid"))["device"];
          device.erase("user");
          device.erase("userName");
          device["sharedDeviceStatus"] = "SHARED_USER_NOT_LOGGED_IN";
        });
        becomeActiveAgain();
        break;
    }
  }

  /// When `request` reaches the server (once), the user leaves on the main loop; the server answers
  /// once the user has left. Where the server's answer ends the user, whatever else is asked from
  /// then on (the activation's other requests) is answered after the user has left too, but the
  /// answer that ends the user, whatever the order of the server's threads.
  void leaveWhenAsked(const std::string& request, Leaving way) {
    const bool atOnce = endingRequest(way).empty();
    setOnRequest([this, way, atOnce, held = std::regex(request),
                  ending = std::regex(endingRequest(way))](const std::string& received) {
      std::unique_lock lock(mutex_);
      const bool first = !asked_ && std::regex_match(received, held);
      const bool late = !atOnce && asked_ && holding_ && !std::regex_match(received, ending);
      if (!first && !late) return;
      if (first) {
        asked_ = true;
        platform::RunLoop::main().post([this, way, atOnce] {
          // The first three ways end the user within this task; the others when the server answers.
          leaving_ = !atOnce;
          leave(way);
          if (atOnce) userLeft();
        });
      }
      leftSignal_.wait_for(lock, std::chrono::seconds(20), [this] { return !holding_; });
    });
  }

  /// Called where the user's session ends (the program's logout notification, its logout request):
  /// from now on whatever is sent or announced belongs to nobody; once the task that ends the user
  /// has run, what the program keeps is taken. Whether the user leaves now.
  bool userLeaving() {
    if (!leaving_ || left_.exchange(true)) return false;
    platform::RunLoop::main().post([this] { userLeft(); });
    return true;
  }

  /// What the program keeps once the user has left; the held answer may go.
  void userLeft() {
    // The keychain as the leaving leaves it: its deletions are written off the main thread.
    program()->waitForCredentialWrites();
    defaultsAtLeaving_ = platform::UserDefaults::standard()->dictionaryRepresentation();
    atLeaving = snapshot();
    std::lock_guard lock(mutex_);
    left_ = true;
    holding_ = false;
    leftSignal_.notify_all();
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

  /// The login screen is the root, with nothing over it but an invitation and the alerts that the
  /// login shows there.
  ::testing::AssertionResult onTheLoginScreen() {
    auto root =
        std::dynamic_pointer_cast<platform::ui::NavigationController>(program()->window()->rootViewController());
    if (!root || !std::dynamic_pointer_cast<LoginViewController>(root->topViewController()))
      return ::testing::AssertionFailure() << "the login screen is not the root";
    bool overInvitation = false;
    for (auto shown = root->presentedViewController(); shown; shown = shown->presentedViewController()) {
      auto front = shown;
      if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(shown))
        front = navigation->topViewController();
      if (std::dynamic_pointer_cast<InvitationLinkScreen>(front)) {
        overInvitation = true;
        continue;
      }
      auto alert = std::dynamic_pointer_cast<platform::ui::AlertController>(front);
      if (!alert) return ::testing::AssertionFailure() << "a screen over the login screen";
      const AlertTexts texts{alert->title(), alert->message()};
      const bool loginAlert = std::find(kLoginAlerts.begin(), kLoginAlerts.end(), texts) != kLoginAlerts.end();
      if (!loginAlert && !(overInvitation && texts == kEnrolledInvitationAlert)) {
        return ::testing::AssertionFailure() << "the alert \"" << texts.first.value_or("") << "\" \""
                                             << texts.second.value_or("") << "\" over the login screen";
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::map<std::string, std::string> atLeaving;
  /// "METHOD /path" of the requests started after the user left.
  std::vector<std::string> sentAfterLeaving;
  /// Notifications posted after the user left.
  std::vector<std::string> announcements;

  std::string link_;

  bool asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  platform::UserDefaults::Dictionary defaultsAtLeaving_;
  std::mutex mutex_;
  std::condition_variable leftSignal_;
  bool asked_ = false;
  /// The server holds its answers back until the user has left.
  bool holding_ = true;
  /// A leaving through the server's answer has begun.
  std::atomic<bool> leaving_ = false;
  /// The user has left.
  std::atomic<bool> left_ = false;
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
  ASSERT_FALSE(atLeaving.empty()) << request.request
                                  << (asked() ? " was asked, the user did not leave:\n" : " was not asked:\n")
                                  << out.str();

  // Nothing of the user is stored, announced or shown; the only requests after the leaving end
  // the user's server session or serve the login screen.
  EXPECT_EQ(snapshot(), atLeaving);
  EXPECT_EQ(announcements, std::vector<std::string>{});
  EXPECT_TRUE(onTheLoginScreen()) << out.str();
  for (const auto& line : sentAfterLeaving) {
    const bool ends = line == kServerLogout;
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

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Requests, SessionEndTest,
                         ::testing::ValuesIn(casesOf({Leaving::logout, Leaving::invitation, Leaving::withdrawn})),
                         caseName);
INSTANTIATE_TEST_SUITE_P(
    ServerEnds, SessionEndTest,
    ::testing::ValuesIn(casesOf({Leaving::refused, Leaving::deviceReset, Leaving::sharedDeviceCheck})), caseName);

}  // namespace
}  // namespace brenvold::testing
