// SPDX-License-Identifier: Apache-2.0
// An answer that arrives after the logout belongs to a session that has ended: it writes nothing.
// The session with all its parts (coordinator, newer session, file shares, teacher console)
// against the demo server; each loader's request is held at the server until the logout has run.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sstream>

#include "app/education/TeacherConsole.h"
#include "app/files/BrenvoldFiles.h"
#include "app/files/BrenvoldFilesHelper.h"
#include "app/files/KeychainAccessor.h"
#include "app/files/tests/FilesTestSupport.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/UserModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/session/FileShares.h"
#include "app/session/SessionNotifications.h"
#include "app/session/tests/DataManagerFixture.h"
#include "app/shell/EducationSessionAdapter.h"
#include "app/shell/SignedInUserSession.h"
#include "platform/foundation/NotificationCenter.h"

namespace brenvold::testing {
namespace {

const std::string kTara = "0b000000-0000-4000-8000-000000000003";
const std::string kSharedTablet = "12000000-0000-4000-8000-000000000007";

/// The file shares of the session over the fixture's stores.
class SessionFileShares final : public FileShares {
 public:
  explicit SessionFileShares(std::shared_ptr<ShareManager> manager)
      : manager_(std::move(manager)), helper_(manager_, platform::HTTPCookieStorage::shared()) {}
  void reloadShares() override { helper_.reloadShares(); }
  void saveSingleSignOnCredentials() override { helper_.saveSingleSignOnCredentials(); }
  void clearFileSharesOnLogout() override { helper_.clearFileSharesOnLogout(); }

 private:
  std::shared_ptr<ShareManager> manager_;
  BrenvoldFilesHelper helper_;
};

class SessionEndTest;

/// One loader that can be in flight at the logout.
struct Loader {
  const char* name;
  /// How the session starts (the loader's request is held from before it when `trigger` is none).
  std::function<void(SessionEndTest&)> signIn;
  /// "METHOD /path" of the loader's request.
  std::string request;
  /// What starts the load in the running session; none: the sign-in does.
  std::function<void(SessionEndTest&)> trigger;
};

std::ostream& operator<<(std::ostream& out, const Loader& loader) { return out << loader.name; }

class SessionEndTest : public DataManagerTest, public ::testing::WithParamInterface<Loader> {
 public:
  using DataManagerTest::enrol;
  using DataManagerTest::loginManaged;
  using DataManagerTest::manager;
  using DataManagerTest::modernManager;

  void SetUp() override {
    DataManagerTest::SetUp();
    // The server keeps every session open: what a late answer carries is the user's data,
    // whichever of the answer and the logout reaches the server first.
    server->addFault(*demo::FaultRule::parse("status=500@POST /vizaz/security/rest/auth/logout"));
    ShareManager::Environment files{.session = std::make_shared<SignedInUserSession>(),
                                    .credentials = KeychainAccessor::shared(),
                                    .background = &inlineQueue_,
                                    .appGroupDefaultsSupplier = [this] { return filesDefaults; }};
    auto checker = std::make_shared<FakeChecker>();
    shares = std::make_shared<ShareManager>(std::make_shared<BrenvoldFiles::BrenvoldClientDataSource>(), checker,
                                            std::make_shared<FakeWebDAVChecker>(checker), std::move(files));
    FileShares::install(std::make_shared<SessionFileShares>(shares));
    educationSession = makeEducationSession(server->baseUrl() + "/demo/appstore/lookup");
    TeacherConsole::setSharedSessionPort(educationSession);
    announced_ = platform::NotificationCenter::defaultCenter().addObserver("", nullptr,
                                                                           [this](const platform::Notification& note) {
                                                                             if (loggedOut_)
                                                                               announcements.push_back(note.name);
                                                                           });
  }

  void TearDown() override {
    announced_ = {};
    console.reset();
    FileShares::install(nullptr);
    DataManagerTest::TearDown();
  }

  // --- Ways into a session -------------------------------------------------------------------

  void signInWithPassword(const std::string& user, const std::string& password) {
    ASSERT_TRUE(manager->chain().loginWithUser(user, password, server->baseUrl(), recorder));
    pumpUntil([&] { return !recorder->answers.empty(); });
  }
  /// The demo's unbound tablet stays unenrolled.
  void keepUnenrolled() {
    server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/devices/unbounded"));
  }
  /// As the login screen does, the tablet's record is read first: the device counts as shared.
  void signInOnTheSharedTablet() {
    enrol(kSharedTablet, "demo-device-key-7");
    modernManager->loadDeviceWithDeviceLoadedHandler({});
    ASSERT_TRUE(pumpUntil([&] { return modernManager->isShared(); }));
    signInWithPassword("sam.student", "demo-sam-2024");
  }
  void signInAsEmployee() {
    keepUnenrolled();
    signInWithPassword("emma.employee", "demo-emma-2024");
  }
  void signInAsTeacher() {
    keepUnenrolled();
    signInWithPassword("tara.teacher", "demo-tara-2024");
  }
  void makeConsole() { console = TeacherConsole::make(educationSession); }

  // --- The logout while a request is held --------------------------------------------------------

  /// When `request` reaches the server (once), the session ends on the main loop before the
  /// request is answered.
  void logOutWhenAsked(const std::string& request) {
    setOnRequest([this, request](const std::string& received) {
      if (received != request || held_.exchange(true)) return;
      platform::RunLoop::main().post([this] {
        platform::NotificationCenter::defaultCenter().post(constBrenvoldLogoutNotification, nullptr,
                                                           {{"statusCode", 401}});
        atLogout = snapshot();
        loggedOut_ = true;
      });
    });
  }
  bool loggedOut() const { return loggedOut_; }

  /// Everything the session keeps of its user, as text by name.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    const auto pointer = [](const void* held) {
      std::ostringstream text;
      text << held;
      return text.str();
    };
    out["user model"] = pointer(manager->models().userModel().get());
    out["server settings"] = pointer(manager->models().serverSettings().get());
    out["app list"] = pointer(manager->models().applicationList().get());
    out["review workflow"] = pointer(manager->models().reviewWorkflowModel().get());
    out["compliance"] = pointer(manager->models().complianceViolationsModel().get());
    out["public store hits"] = std::to_string(manager->models().requestedPublicApps().size());
    out["authorization"] = pointer(modernManager->currentAuthorization().get());
    out["courses"] = std::to_string(modernManager->education().teacherCourses.size());
    out["device record"] = pointer(modernManager->managedDevice().device.get());
    const auto& push = modernManager->pushDeviceRecord();
    out["push device"] =
        push ? push->uuid.value_or("(none)") + " " + std::to_string(push->subscribedApps().size()) : "(no device)";
    out["device key"] = settings->managedDeviceKey().value_or("(none)");
    if (console) {
      out["schedule"] = console->storedLessonScheduleSettings() ? "held" : "(none)";
      out["system apps"] =
          console->iosSystemAppCache() ? std::to_string(console->iosSystemAppCache()->size()) : "(none)";
      out["templates"] = std::to_string(console->allLessonTemplates().size());
    }
    const auto stored = filesDefaults->arrayForKey(ShareManager::kSharesKey);
    out["stored shares"] = stored ? std::to_string(stored->size()) : "(none)";
    std::string items;
    for (const auto& item : keychain->allItems()) {
      items += item.service + "/" + item.account.value_or("") + "=";
      if (item.data) items.append(item.data->begin(), item.data->end());
      items += "; ";
    }
    out["keychain"] = items;
    return out;
  }

  std::shared_ptr<platform::UserDefaults> filesDefaults = std::make_shared<platform::UserDefaults>();
  std::shared_ptr<ShareManager> shares;
  std::shared_ptr<EducationSessionPort> educationSession;
  std::shared_ptr<TeacherConsole> console;
  std::map<std::string, std::string> atLogout;
  /// Notifications posted after the logout.
  std::vector<std::string> announcements;

 private:
  InlineQueue inlineQueue_;
  std::atomic<bool> held_{false};
  bool loggedOut_ = false;
  platform::NotificationCenter::ObserverToken announced_;
};

const std::vector<Loader> kLoaders{
    {"app list", [](SessionEndTest& t) { t.signInAsEmployee(); }, "GET /brenvold/api/v1/apps",
     [](SessionEndTest& t) { t.manager->models().reloadAppsAndInstalledApps(); }},
    {"user", [](SessionEndTest& t) { t.signInAsTeacher(); }, "GET /vizaz/system/security/currentAuthorization", {}},
    {"settings", [](SessionEndTest& t) { t.signInAsTeacher(); }, "GET /brenvold/api/v1/settings", {}},
    {"enrolment lookup",
     [](SessionEndTest& t) { t.signInWithPassword("emma.employee", "demo-emma-2024"); },
     "GET /brenvold/api/v1/devices/unbounded",
     {}},
    {"device record", [](SessionEndTest& t) { t.signInOnTheSharedTablet(); },
     "GET /brenvold/api/v1/devices/" + kSharedTablet,
     [](SessionEndTest& t) { t.modernManager->refreshInstalledApps(); }},
    {"courses",
     [](SessionEndTest& t) { t.signInAsTeacher(); },
     "GET /brenvold/api/v1/education/users/" + kTara + "/courses",
     {}},
    {"templates",
     [](SessionEndTest& t) {
       t.signInAsTeacher();
       t.makeConsole();
     },
     "GET /brenvold/api/v1/education/lesson/templates",
     [](SessionEndTest& t) { t.console->reloadLessonTemplates({}, {}); }},
    {"system apps", [](SessionEndTest& t) { t.signInAsTeacher(); }, "GET /brenvold/api/v1/apps/ios/systemApps",
     [](SessionEndTest& t) { t.makeConsole(); }},
    {"share configuration",
     [](SessionEndTest& t) { t.signInOnTheSharedTablet(); },
     "GET /brenvold/api/v1/authorizedDevice/filesConfigurations",
     {}},
    {"push registration", [](SessionEndTest& t) { t.signInAsEmployee(); }, "POST /brenvold/api/v1/push/devices", {}},
    {"compliance",
     [](SessionEndTest& t) {
       t.enrol();
       t.loginManaged();
     },
     "GET /brenvold/api/v1/devices/" + kEnrolledDevice + "/complianceViolations",
     [](SessionEndTest& t) { t.manager->models().loadComplianceViolations({}); }},
    {"public store search", [](SessionEndTest& t) { t.signInAsEmployee(); },
     "GET /vizaz/external/rest/appstores/APPLE/search",
     [](SessionEndTest& t) { t.manager->models().requestPublicApplications("map"); }},
};

TEST_P(SessionEndTest, AnAnswerArrivingAfterTheLogoutWritesNothing) {
  const Loader& loader = GetParam();
  if (!loader.trigger) logOutWhenAsked(loader.request);
  loader.signIn(*this);
  ASSERT_TRUE(pumpUntil([&] { return idle(); }));
  if (loader.trigger) {
    logOutWhenAsked(loader.request);
    loader.trigger(*this);
  }
  ASSERT_TRUE(pumpUntil([&] { return loggedOut(); })) << loader.request << " was not asked";
  ASSERT_TRUE(pumpUntil([&] { return idle(); }));

  // Nothing of the user is stored, announced to the screens or kept in the keychain.
  EXPECT_EQ(snapshot(), atLogout);
  EXPECT_EQ(announcements, std::vector<std::string>{});
  EXPECT_FALSE(manager->models().userModel());
  EXPECT_FALSE(modernManager->currentAuthorization());
  EXPECT_TRUE(modernManager->education().teacherCourses.empty());
  if (atLogout["device key"] == "(none)") {
    EXPECT_FALSE(settings->managedDeviceKey()) << "the enrolment of a session that ended";
  }
}

INSTANTIATE_TEST_SUITE_P(Loaders, SessionEndTest, ::testing::ValuesIn(kLoaders), [](const auto& info) {
  std::string name = info.param.name;
  for (auto& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace brenvold::testing
