// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/components/DataSource.h"
#include "app/education/EducationSessionPort.h"
#include "app/education/TeacherConsole.h"
#include "app/session/AppVersionModel.h"
#include "kit/testing/FakeDependencies.h"
#include "kit/testing/Outcomes.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/URLSessionConfiguration.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/FakeHttpServer.h"
#include "tools/demo-server/DemoServer.h"
#include "tools/demo-server/tests/DemoServerFixture.h"

namespace brenvold::educationtest {

// Well-known records of the demo data.
inline const std::string kTara = "0b000000-0000-4000-8000-000000000003";
inline const std::string kRick = "0b000000-0000-4000-8000-000000000002";
inline const std::string kMaths7a = "15000000-0000-4000-8000-000000000001";
inline const std::string kMathsPractice = "16000000-0000-4000-8000-000000000001";
inline const std::string kFractionsLesson = "17000000-0000-4000-8000-000000000001";
inline std::string app(const char* last2) { return std::string("0e000000-0000-4000-8000-0000000000") + last2; }

/// One user's session as the education features see it, with answers the test sets.
class FakeSessionPort : public EducationSessionPort {
 public:
  std::shared_ptr<UserLifetime> lifetime = UserLifetime::make();
  std::optional<std::string> userUuid;
  std::set<brenvoldkit::UserInfoWrapper::ServerFeature> features;
  std::map<std::string, std::shared_ptr<AppVersionModel>> catalogue;
  std::vector<brenvoldkit::Course> courses;
  /// The catalogue in its order; none: the session has no catalogue.
  std::optional<std::vector<std::shared_ptr<AppVersionModel>>> sortedCatalogue;
  std::string lookupBase = "http://127.0.0.1:1/lookup";
  /// What `addAppVersion` was given.
  std::vector<std::shared_ptr<AppVersionModel>> added;

  UserLifetime::Token sessionToken() const override { return lifetime->token(); }
  std::optional<std::string> currentUserUuid() const override { return userUuid; }
  bool hasFeature(brenvoldkit::UserInfoWrapper::ServerFeature feature) const override {
    return features.contains(feature);
  }
  std::shared_ptr<AppVersionModel> applicationForAppUuid(const std::string& appUuid) const override {
    auto found = catalogue.find(appUuid);
    return found != catalogue.end() ? found->second : nullptr;
  }
  void addAppVersion(std::shared_ptr<AppVersionModel> version) override { added.push_back(std::move(version)); }
  brenvoldkit::ItunesSearchApi itunesSearchApi() const override { return brenvoldkit::ItunesSearchApi(lookupBase); }
  std::span<const brenvoldkit::Course> teacherCourses() const override { return courses; }
  std::optional<std::span<const std::shared_ptr<AppVersionModel>>> allAppsSorted() const override {
    if (!sortedCatalogue) return std::nullopt;
    return *sortedCatalogue;
  }

  /// A catalogue version of the app with that uuid.
  std::shared_ptr<AppVersionModel> addToCatalogue(const std::string& appUuid, const std::string& name) {
    auto version = std::make_shared<AppVersionModel>();
    version->setAppUuid(appUuid);
    version->setName(name);
    catalogue[appUuid] = version;
    if (!sortedCatalogue) sortedCatalogue.emplace();
    sortedCatalogue->push_back(version);
    return version;
  }
};

/// What an item source told its observers, as words ("items", "item 2", "loading", "loaded",
/// "failed <kind>").
struct RecordingObserver : DataSourceObserver {
  std::vector<std::string> events;
  void dataSourceDidChange(AnyDataSource&) override { events.emplace_back("items"); }
  void dataSourceDidChangeItemAt(AnyDataSource&, int item) override {
    events.push_back("item " + std::to_string(item));
  }
  void dataSourceDidChangeLoadingState(AsyncDataSource& source) override {
    events.emplace_back(source.isLoading() ? "loading" : "loaded");
  }
  void dataSourceDidFailWith(AsyncDataSource&, const platform::ErrorPtr& error) override {
    const auto kind = brenvoldkit::apiErrorKind(error);
    events.push_back("failed " + (kind ? brenvoldkit::testing::kindName(*kind) : std::string("?")));
  }
};

/// The main loop on a manual clock, the kit's requests on a session that answers on the main
/// queue (as the application's does), the log muted. Subclasses say where the server is.
class EducationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSink_ = platform::Log::setSink([](const platform::LogRecord&) {});
    clock = std::make_shared<platform::ManualClock>();
    platform::RunLoop::resetMainForTesting(clock);
    startSession();
    brenvoldkit::setupBrenvoldApi(dependencies);
  }
  void TearDown() override {
    session->invalidateAndCancel();
    platform::RunLoop::main().runUntilIdle();
    brenvoldkit::setupBrenvoldApi(nullptr);
    platform::Log::setSink(previousSink_);
  }

  void useServer(const std::string& baseUrl) { dependencies->primary = baseUrl; }
  /// A URL session of its own for the kit's requests from here on (as each user has one).
  void startSession() {
    platform::URLSessionConfiguration configuration;
    configuration.httpCookieStorage = &cookies;
    platform::HTTPHeaderFields headers;
    headers.setValue("application/json; charset=utf-8", "Content-Type");
    headers.setValue("application/json; charset=utf-8", "Accept");
    configuration.httpAdditionalHeaders = std::move(headers);
    session = platform::URLSession::create(configuration, &platform::DispatchQueue::main());
    dependencies->session = session;
  }

  /// Pumps the main loop until `done` holds (answers arrive from the transport's threads).
  void pumpUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(platform::RunLoop::main().runUntil(done, platform::Seconds(10)));
  }
  /// Pumps until the one completion handed out by `start` has run, and gives its value.
  template <class T>
  T await(const std::function<void(std::function<void(T)>)>& start) {
    platform::testing::CompletionWaiter<T> waiter(platform::Seconds(10), &platform::RunLoop::main());
    start(waiter.callback());
    auto values = waiter.wait();
    if (!values) throw std::runtime_error("no completion");
    // A completion that ran twice fails the waiter; give a second call the chance to show.
    platform::RunLoop::main().runUntilIdle();
    return std::get<0>(std::move(*values));
  }
  /// A console whose school data (schedule, system apps) has been loaded.
  std::shared_ptr<TeacherConsole> loadedConsole() {
    auto console = TeacherConsole::make(port);
    console->loadSchoolData();
    pumpUntil([&] { return console->storedLessonScheduleSettings() && console->iosSystemAppCache(); });
    return console;
  }
  /// The user leaves, as the user's session ends: its lifetime first, then its console.
  void userLeaves(TeacherConsole& console) {
    port->lifetime->end();
    console.userLeft();
  }

  std::shared_ptr<platform::ManualClock> clock;
  platform::HTTPCookieStorage cookies;
  std::shared_ptr<platform::URLSession> session;
  std::shared_ptr<brenvoldkit::testing::FakeDependencies> dependencies =
      std::make_shared<brenvoldkit::testing::FakeDependencies>();
  std::shared_ptr<FakeSessionPort> port = std::make_shared<FakeSessionPort>();

 private:
  platform::Log::Sink previousSink_;
};

/// Against a fake server whose answers and received requests the test sees.
class EducationFakeServerTest : public EducationTest {
 protected:
  void SetUp() override {
    EducationTest::SetUp();
    useServer(server.baseUrl());
    port->lookupBase = server.url("/lookup");
  }
  void TearDown() override {
    EducationTest::TearDown();
    server.stop();
  }

  /// The requests the server received with that method and path.
  std::vector<platform::testing::RecordedRequest> received(const std::string& method, const std::string& path) const {
    std::vector<platform::testing::RecordedRequest> found;
    for (const auto& request : server.requests()) {
      if (request.method == method && request.path == path) found.push_back(request);
    }
    return found;
  }
  static std::string api(const std::string& path) { return "/brenvold/api/v1" + path; }
  static std::string envelope(const std::string& results) {
    return R"({"status":"OK","total":1,"results":)" + results + "}";
  }

  platform::testing::FakeHttpServer server;
};

/// Against the demo server with its shipped data, signed in as tara.teacher.
class EducationDemoTest : public EducationTest {
 protected:
  void SetUp() override {
    EducationTest::SetUp();
    demo = std::make_unique<demo::DemoServer>(demo::DemoServerOptions{}, demo::testing::shippedData());
    ASSERT_TRUE(demo->start());
    useServer(demo->baseUrl());
    port->userUuid = kTara;
    port->lookupBase = demo->baseUrl() + "/demo/appstore/lookup";
    login("tara.teacher", "demo-tara-2024");
  }
  void TearDown() override {
    EducationTest::TearDown();
    demo->stop();
  }

  void login(const std::string& user, const std::string& password) {
    const demo::Json body = {{"userName", user}, {"password", password}, {"orgaName", "demo-school"}};
    const std::string text = body.dump();
    platform::URLRequest request(*platform::URL::fromString(demo->baseUrl() + "/vizaz/security/rest/auth/login"));
    request.setHttpMethod("POST");
    int status = 0;
    session
        ->uploadTask(request, platform::Data(text.begin(), text.end()),
                     [&status](auto, auto response, auto) { status = response ? response->statusCode() : -1; })
        ->resume();
    pumpUntil([&] { return status != 0; });
    ASSERT_EQ(status, 200);
  }

  /// A collection of the demo's state as it is now.
  demo::Json state(const char* collection) {
    demo::Json out;
    demo->inspect([&](demo::DemoData& data) { out = data[collection]; });
    return out;
  }

  std::unique_ptr<demo::DemoServer> demo;
};

}  // namespace brenvold::educationtest
