// SPDX-License-Identifier: Apache-2.0
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "tools/demo-server/LegacyCatalogRoutes.h"
#include "tools/demo-server/RecordFilter.h"
#include "tools/demo-server/tests/DemoServerFixture.h"

namespace demo::testing {
namespace {

// Tests the demo server mostly from outside, through real requests on a loopback port, and tests
// its filter, option and data code directly. Each fixture test starts its own server from the
// shipped data folder, so what one test changes does not reach the next. Requests usually go
// through the fixture's HTTP client; `RawConnection` writes the bytes itself where a request has
// to be late, unfinished or malformed. Where a test needs to see or alter the data beside the
// requests, it goes through the server's `inspect`. Many expected counts, uuids and names are
// those of the shipped data, so an edit to that folder can require an edit here.
const std::string kApi = "/brenvold/api/v1";

/// A connection on a plain socket, for clients no HTTP client library plays.
class RawConnection {
 public:
  // Connects at once. A failure is recorded with EXPECT because the fatal ASSERT macros return
  // from the function and cannot be used in a constructor.
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  ~RawConnection() { ::close(fd_); }
  bool send(const std::string& bytes) {
    // `MSG_NOSIGNAL` turns a write to a connection the server has closed into an error return;
    // otherwise SIGPIPE would end the whole test program. A partly accepted write counts as a
    // failure too.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Collects bytes until the server closes the connection (0) or an error occurs (negative). It
  // has no time limit of its own, so use it only where the server is going to close the
  // connection.
  std::string readToEnd() {
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;)
      received.append(buffer, static_cast<std::size_t>(n));
    return received;
  }

 private:
  // Owned by this object from the constructor to the destructor, which closes it.
  int fd_;
};

// --- session and security ------------------------------------------------------------------------

TEST_F(DemoServerTest, LoginGivesASessionCookieThatAuthorisesUntilLogout) {
  // Without a cookie the list is refused, yet the refusal still carries the version header.
  auto unauthorised = client_->Get((kApi + "/apps").c_str());
  ASSERT_TRUE(unauthorised);
  EXPECT_EQ(unauthorised->status, 401);
  EXPECT_EQ(unauthorised->get_header_value("X-Brenvold-Version"), "4.12");

  const std::string cookie = teacherCookie();
  // `rfind` with position 0 can only match at the start, so this is a prefix test. The helper has
  // already cut the cookie at its first ";", leaving the pair that a "Cookie" header takes.
  ASSERT_EQ(cookie.rfind("JSESSIONID=", 0), 0u);
  auto authorization = get("/vizaz/system/security/currentAuthorization", cookie);
  ASSERT_EQ(authorization->status, 200);
  EXPECT_EQ(json(authorization)["user"]["uuid"], kTeacher);
  EXPECT_EQ(json(authorization)["organization"]["uniqueName"], "demo-school");
  // Reads the second role, so the check depends on the order in which the server lists them.
  EXPECT_EQ(json(authorization)["roles"][1]["uuid"], "TEACHER");

  auto logout = send("POST", "/vizaz/security/rest/auth/logout", cookie, "{}");
  ASSERT_EQ(logout->status, 200);
  EXPECT_EQ(json(logout)["message"], "Logged out");
  // Sends the old cookie again: the logout has to end the session on the server, whatever the
  // client still holds.
  EXPECT_EQ(get(kApi + "/apps", cookie)->status, 401);
}

// Stops and starts the same server object. The port and the sessions have to survive, since a
// client keeps using the address and cookie it was given before.
TEST_F(DemoServerTest, RestartServesAgainOnTheSamePortWithTheSessionsItHad) {
  const std::string cookie = teacherCookie();
  const int port = server_->port();
  server_->stop();
  // The result is empty when no HTTP answer arrived at all, which is different from an answer with
  // an error status.
  EXPECT_FALSE(get(kApi + "/apps", cookie)) << "nobody answers while stopped";

  // The fixture's options name no port, so the first start let the system choose one. The second
  // start has to come back on that one and not on a newly chosen one.
  ASSERT_EQ(server_->start(), port);
  EXPECT_EQ(server_->baseUrl(), "http://127.0.0.1:" + std::to_string(port));
  auto apps = get(kApi + "/apps", cookie);
  ASSERT_TRUE(apps);
  EXPECT_EQ(apps->status, 200);
}

TEST_F(DemoServerTest, ClientSlowToSendItsFirstRequestIsStillAnswered) {
  RawConnection connection(server_->port());
  // A client on a busy machine: connected, but its request comes a moment later.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // "Connection: close" makes the server close after its answer, which is what lets `readToEnd`
  // return.
  ASSERT_TRUE(connection.send("GET " + kApi + "/apps HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
  // The first 12 characters are the protocol and the status. A 401 is the expected answer here, as
  // the request has no cookie; it shows that the late request was read and handled.
  EXPECT_EQ(connection.readToEnd().substr(0, 12), "HTTP/1.1 401");
}

// The rows differ from a good login in one thing each: the password, the organisation or the user
// name. The last row shows that an email address serves in place of the user name, and that the
// organisation may be left out.
TEST_F(DemoServerTest, LoginRefusesWrongCredentials) {
  const struct {
    Json body;
    int status;
  } cases[] = {
      {{{"userName", "tara.teacher"}, {"password", "wrong"}}, 401},
      {{{"userName", "tara.teacher"}, {"password", "demo-tara-2024"}, {"orgaName", "other-school"}}, 401},
      {{{"userName", "nobody"}, {"password", "demo-tara-2024"}}, 401},
      {{{"email", "tara.teacher@demo-school.example"}, {"password", "demo-tara-2024"}}, 200},
  };
  for (const auto& c : cases) {
    auto answer = client_->Post("/vizaz/security/rest/auth/login", c.body.dump(), "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << c.body.dump();
    // A session cookie comes with a successful login and with no refused one.
    EXPECT_EQ(answer->has_header("Set-Cookie"), c.status == 200) << c.body.dump();
  }
  // A body that is not JSON is a malformed request (400), not a failed login (401).
  EXPECT_EQ(client_->Post("/vizaz/security/rest/auth/login", "not json", "application/json")->status, 400);
}

// Walks one user through the terms: refused with the pending terms, refused again for accepting an
// old version, let in with the right one, and let in later without naming the terms.
TEST_F(DemoServerTest, PendingTermsAnswer451UntilAccepted) {
  Json body = {{"userName", "paul.pending"}, {"password", "demo-paul-2024"}};
  auto first = client_->Post("/vizaz/security/rest/auth/login", body.dump(), "application/json");
  ASSERT_EQ(first->status, 451);
  const Json terms = json(first);
  EXPECT_TRUE(terms["message"].is_string());
  ASSERT_EQ(terms["terms"].size(), 1u);
  EXPECT_EQ(terms["terms"][0]["type"], "TERMS_OF_USE");
  EXPECT_EQ(terms["terms"][0]["version"], 3);
  // No session is opened while terms are pending, although the password was right.
  EXPECT_FALSE(first->has_header("Set-Cookie"));

  // Accepting version 2 does not cover the pending version 3, so the answer stays 451.
  body["acceptedTerms"] = {{{"action", "ACCEPT"}, {"type", "TERMS_OF_USE"}, {"version", 2}}};
  EXPECT_EQ(client_->Post("/vizaz/security/rest/auth/login", body.dump(), "application/json")->status, 451);
  body["acceptedTerms"][0]["version"] = 3;
  EXPECT_EQ(client_->Post("/vizaz/security/rest/auth/login", body.dump(), "application/json")->status, 200);
  // The last login sends the first body again. It now succeeds because the acceptance was stored
  // with the user and not just used for one login.
  body.erase("acceptedTerms");
  EXPECT_EQ(client_->Post("/vizaz/security/rest/auth/login", body.dump(), "application/json")->status, 200)
      << "accepted terms stay accepted";
}

TEST_F(DemoServerTest, DeviceKeyOfAnEnrolledDeviceAuthorises) {
  // Authorises by the two device headers alone, without a cookie, and always asks for Emma's
  // device, whichever device the headers name.
  const auto withKey = [&](const std::string& uuid, const std::string& key) {
    return client_->Get((kApi + "/devices/" + kEmployeeDevice).c_str(),
                        httplib::Headers{{"Brenvold-Device-Uuid", uuid}, {"Brenvold-Device-Key", key}});
  };
  EXPECT_EQ(withKey(kEmployeeDevice, "demo-device-key-1")->status, 200);
  EXPECT_EQ(withKey(kEmployeeDevice, "demo-device-key-2")->status, 401);
  EXPECT_EQ(withKey("12000000-0000-4000-8000-000000000006", "demo-device-key-6")->status, 401) << "not bound yet";

  // The enrolment lookup binds the new device to the caller once; then its key works.
  const std::string cookie = login("emma.employee", "demo-emma-2024");
  // This GET changes data: it binds the matching device to the caller. The 401 above for device 6
  // therefore has to be checked before it, and the 200 below after it. "%20" is the space in
  // "Tablet 10".
  auto lookup = get(kApi + "/devices/unbounded?platform=IOS&modelName=Tablet%2010&osVersion=17.2", cookie);
  ASSERT_EQ(lookup->status, 200);
  const Json found = json(lookup)["results"];
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["device"]["uuid"], "12000000-0000-4000-8000-000000000006");
  EXPECT_EQ(found[0]["device"]["user"], kEmployee);
  // The lookup hands out the key with which the new device authorises from now on.
  EXPECT_EQ(found[0]["devicePassword"], "demo-device-key-6");
  EXPECT_EQ(withKey("12000000-0000-4000-8000-000000000006", "demo-device-key-6")->status, 200);
  // The binding used up the only device on offer, so a second lookup finds none, even with a wider
  // query.
  EXPECT_TRUE(json(get(kApi + "/devices/unbounded?platform=IOS", cookie))["results"].empty());
}

// Follows one shared tablet through three states: nobody on it, Sam signed in with the tablet's
// headers, then Sofia taking it over with a session begun elsewhere. The steps build on each
// other, as each session count includes what the earlier logins left behind.
TEST_F(DemoServerTest, SharedTabletNamesWhoIsSignedInOnItUntilTheyLogOut) {
  const std::string tablet = "12000000-0000-4000-8000-000000000007";
  const httplib::Headers device{{"Brenvold-Device-Uuid", tablet}, {"Brenvold-Device-Key", "demo-device-key-7"}};
  // Both helpers send a new request on each call, so the checks see the state of that moment and
  // not a stored copy.
  const auto record = [&] { return json(client_->Get((kApi + "/devices/" + tablet).c_str(), device))["results"][0]; };
  const auto authorization = [&] { return json(client_->Get("/vizaz/system/security/currentAuthorization", device)); };
  // Nobody signed in: the tablet speaks for its organisation alone.
  EXPECT_EQ(record()["sharedDeviceStatus"], "SHARED_USER_NOT_LOGGED_IN");
  // The headers alone authorise the request, but they name no user while nobody is signed in on
  // the tablet.
  EXPECT_FALSE(authorization().contains("user"));
  EXPECT_EQ(authorization()["organization"]["name"], "Demo School");

  const Json body = {{"userName", "sam.student"}, {"password", "demo-sam-2024"}, {"orgaName", "demo-school"}};
  // The same login as anywhere else; the device headers sent with it are what ties the session to
  // the tablet.
  ASSERT_EQ(client_->Post("/vizaz/security/rest/auth/login", device, body.dump(), "application/json")->status, 200);
  EXPECT_EQ(record()["sharedDeviceStatus"], "SHARED_USER_LOGGED_IN");
  EXPECT_EQ(record()["userName"], "sam.student");
  EXPECT_EQ(authorization()["user"]["name"], "sam.student");
  EXPECT_EQ(server_->sessionUsers().size(), 1u);

  // The logout carries the device's headers only (the device's requests need no cookie): it ends
  // Sam's session there all the same.
  ASSERT_EQ(client_->Post("/vizaz/security/rest/auth/logout", device, "{}", "application/json")->status, 200);
  EXPECT_EQ(record()["sharedDeviceStatus"], "SHARED_USER_NOT_LOGGED_IN");
  EXPECT_FALSE(record().contains("user"));
  // The status on the tablet is not enough: the session itself has to be gone.
  EXPECT_TRUE(server_->sessionUsers().empty());

  // A login without the device's headers, or on an unshared device, leaves the tablets alone.
  const std::string cookie = login("sofia.student", "demo-sofia-2024");
  EXPECT_EQ(record()["sharedDeviceStatus"], "SHARED_USER_NOT_LOGGED_IN");
  const httplib::Headers own{{"Brenvold-Device-Uuid", kEmployeeDevice}, {"Brenvold-Device-Key", "demo-device-key-1"}};
  const Json emma = {{"userName", "emma.employee"}, {"password", "demo-emma-2024"}};
  ASSERT_EQ(client_->Post("/vizaz/security/rest/auth/login", own, emma.dump(), "application/json")->status, 200);
  EXPECT_EQ(json(client_->Get((kApi + "/devices/" + kEmployeeDevice).c_str(), own))["results"][0]["sharedDeviceStatus"],
            "NOT_SHARED");
  // Sofia's and Emma's sessions. Sam's ended with the logout from the tablet.
  EXPECT_EQ(server_->sessionUsers().size(), 2u);

  // Sofia's session, begun without the tablet's headers (as a sign-on through the web is), makes the
  // tablet hers at its first request that carries them.
  httplib::Headers both = device;
  // Works on a copy, so `device` stays without a cookie for the logout below.
  both.emplace("Cookie", cookie);
  ASSERT_EQ(client_->Get((kApi + "/devices/" + tablet).c_str(), both)->status, 200);
  EXPECT_EQ(record()["sharedDeviceStatus"], "SHARED_USER_LOGGED_IN");
  EXPECT_EQ(record()["userName"], "sofia.student");
  // This logout names no cookie. The server has to find Sofia's session through the tablet that
  // her request claimed.
  ASSERT_EQ(client_->Post("/vizaz/security/rest/auth/logout", device, "{}", "application/json")->status, 200);
  EXPECT_EQ(record()["sharedDeviceStatus"], "SHARED_USER_NOT_LOGGED_IN");
  EXPECT_EQ(get(kApi + "/apps", cookie)->status, 401) << "the logout from the tablet ended her session";
}

// --- filters ---------------------------------------------------------------------------------------

TEST(RecordFilterTest, EvaluatesEveryKindOverRecords) {
  // One record with a text field, a boolean and a list of two objects, so that the filters below
  // meet each of these shapes.
  const Json app = {{"type", "NATIVE"},
                    {"defaultName", "Timetable"},
                    {"fullScreen", false},
                    {"versions", {{{"releaseStatus", "RELEASE"}}, {{"releaseStatus", "REVIEW"}}}}};
  // The rows fix the finer points. Text compares with case, and a missing field matches nothing.
  // The boolean false matches the text "false". A dotted name looks into a list and matches if one
  // element does: "REVIEW" is only in the second version. An empty "stringEnum" matches nothing,
  // while an empty "AND" matches everything.
  const struct {
    const char* filter;
    bool matches;
  } cases[] = {
      {R"({"type":"string","fieldName":"type","value":"NATIVE"})", true},
      {R"({"type":"string","fieldName":"type","value":"native"})", false},
      {R"({"type":"string","fieldName":"missing","value":"NATIVE"})", false},
      {R"({"type":"string","fieldName":"fullScreen","value":"false"})", true},
      {R"({"type":"string","fieldName":"versions.releaseStatus","value":"REVIEW"})", true},
      {R"({"type":"stringEnum","fieldName":"type","values":["PUBLIC","NATIVE"]})", true},
      {R"({"type":"stringEnum","fieldName":"type","values":[]})", false},
      {R"({"type":"alwaysFalse"})", false},
      {R"({"type":"logOp","operation":"AND","filters":[{"type":"string","fieldName":"type","value":"NATIVE"},{"type":"alwaysFalse"}]})",
       false},
      {R"({"type":"logOp","operation":"OR","filters":[{"type":"string","fieldName":"type","value":"NATIVE"},{"type":"alwaysFalse"}]})",
       true},
      {R"({"type":"logOp","operation":"NAND","filters":[{"type":"string","fieldName":"type","value":"NATIVE"},{"type":"alwaysFalse"}]})",
       true},
      {R"({"type":"logOp","operation":"NOR","filters":[{"type":"alwaysFalse"}]})", true},
      {R"({"type":"logOp","operation":"NOT","filters":[{"type":"string","fieldName":"type","value":"NATIVE"}]})",
       false},
      {R"({"type":"logOp","operation":"AND","filters":[]})", true},
  };
  for (const auto& c : cases) {
    const auto filter = RecordFilter::parse(c.filter);
    // Has to be fatal, since the next line uses the parsed filter.
    ASSERT_TRUE(filter) << c.filter;
    EXPECT_EQ(filter->matches(app), c.matches) << c.filter;
  }
  // None of these may give a filter: no text, an array, an unknown type, a missing value, an
  // unknown operation. In the last one only the inner filter is bad, and that spoils the whole.
  for (const char* bad : {"", "[]", R"({"type":"unknown"})", R"({"type":"string","fieldName":"a"})",
                          R"({"type":"logOp","operation":"XOR","filters":[]})",
                          R"({"type":"logOp","operation":"AND","filters":[{"type":"nope"}]})"}) {
    EXPECT_FALSE(RecordFilter::parse(bad)) << bad;
  }
}

TEST_F(DemoServerTest, FilterQueryItemSelectsRecords) {
  const std::string cookie = teacherCookie();
  // Gives the number of records, or the negated status of a refused request: 400 becomes -400,
  // which no record count can be mistaken for.
  const auto count = [&](const std::string& path, const std::string& filter) -> int {
    // The filter is JSON, full of quotes and braces, so it has to be encoded to travel as one
    // query value.
    auto answer = get(path + "?locale=de_DE&filter=" + httplib::detail::encode_query_param(filter), cookie);
    if (!answer || answer->status != 200) return -answer->status;
    return static_cast<int>(json(answer)["results"].size());
  };
  // The expected numbers are counts in the shipped data and change with it.
  EXPECT_EQ(count(kApi + "/apps", R"({"type":"string","fieldName":"type","value":"WEBCLIP"})"), 8);
  EXPECT_EQ(count(kApi + "/apps", R"({"type":"stringEnum","fieldName":"type","values":["NATIVE","PUBLIC"]})"), 21);
  EXPECT_EQ(
      count(kApi + "/apps/baseInfo", R"({"type":"string","fieldName":"versions.releaseStatus","value":"DEVELOPMENT"})"),
      5);
  // Nests a "NOT" in an "AND": lessons of the teacher that are not finished. The uuid is spliced
  // between two raw strings.
  EXPECT_EQ(
      count(
          kApi + "/education/lessons",
          R"({"type":"logOp","operation":"AND","filters":[{"type":"string","fieldName":"ownerUuid","value":")" +
              kTeacher +
              R"("},{"type":"logOp","operation":"NOT","filters":[{"type":"string","fieldName":"status","value":"FINISHED"}]}]})"),
      1);
  // The pair shows that the filter sees the user's own role in each course: as a teacher she has
  // two, as a student none.
  EXPECT_EQ(count(kApi + "/education/users/" + kTeacher + "/courses",
                  R"({"type":"string","fieldName":"memberType","value":"TEACHER"})"),
            2);
  EXPECT_EQ(count(kApi + "/education/users/" + kTeacher + "/courses",
                  R"({"type":"string","fieldName":"memberType","value":"STUDENT"})"),
            0);
  EXPECT_EQ(count(kApi + "/authorizedDevice/filesConfigurations",
                  R"({"type":"string","fieldName":"enabled","value":"true"})"),
            1);
  // Valid JSON that is no complete filter is refused like text that is no JSON at all. Neither is
  // taken as "no filter", which would answer with the whole list.
  EXPECT_EQ(count(kApi + "/apps", R"({"type":"string"})"), -400);
  EXPECT_EQ(count(kApi + "/apps", "{not json"), -400);
}

TEST_F(DemoServerTest, EveryListAnswersWithAnEnvelope) {
  const std::string cookie = teacherCookie();
  // Besides the plain lists this has a path with a doubled slash at its start, which has to be
  // served like the single one.
  for (const std::string& path :
       {kApi + "/apps", kApi + "/apps/baseInfo", kApi + "/apps/ios/systemApps", kApi + "/appAutoDeployments",
        std::string("//brenvold/api/v1/appAutoDeployments"), kApi + "/categories", kApi + "/vpp/tokens",
        kApi + "/vpp/licenses/baseInfo", kApi + "/vpp/11000000-0000-4000-8000-000000000001/licenses/baseInfo",
        kApi + "/settings", kApi + "/settings/LESSON_SCHEDULE", kApi + "/authorizedDevice/filesConfigurations",
        kApi + "/devices/" + kEmployeeDevice + "/installedApps", kApi + "/education",
        kApi + "/education/users/" + kTeacher + "/courses", kApi + "/education/lessons",
        kApi + "/education/lesson/templates", kApi + "/apps/0e000000-0000-4000-8000-000000000001/versions"}) {
    auto answer = get(path, cookie);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path;
    const Json body = json(answer);
    EXPECT_EQ(body["status"], "OK") << path;
    // An empty list would pass a check of the shape alone, so each route needs at least one record
    // in the shipped data.
    EXPECT_TRUE(body["results"].is_array() && !body["results"].empty()) << path;
    // The total has to agree with the records really sent.
    EXPECT_EQ(body["total"], body["results"].size()) << path;
  }
}

// --- validation ------------------------------------------------------------------------------------

TEST_F(DemoServerTest, UnknownUuidsAnswer404WithAnErrorEnvelope) {
  // Signs in first; without a session the answer would be 401 and would say nothing about the
  // uuid.
  const std::string cookie = teacherCookie();
  const std::pair<const char*, std::string> cases[] = {
      {"GET", kApi + "/apps/nope"},
      {"GET", kApi + "/apps/nope/versions"},
      {"GET", kApi + "/devices/nope"},
      {"GET", kApi + "/devices/nope/installedApps"},
      {"GET", kApi + "/push/devices/nope"},
      {"GET", kApi + "/education/lessons/nope"},
      {"GET", kApi + "/education/lesson/templates/nope"},
      {"GET", kApi + "/vpp/nope/licenses/baseInfo"},
      {"DELETE", kApi + "/education/lessons/nope"},
      {"PUT", kApi + "/apps/nope"},
      {"POST", kApi + "/devices/nope/actions"},
      {"POST", kApi + "/apps/nope/versions/nope/deployments"},
      {"POST", kApi + "/education/lessons/nope/actions"},
      {"GET", kApi + "/no/such/route"},
  };
  for (const auto& [method, path] : cases) {
    // `method` is a `const char*`, so it is made a string to compare the text and not the
    // pointers. The other methods send "{}", which is well-formed, so a 404 is about the path and
    // not about the body.
    auto answer = std::string(method) == "GET" ? get(path, cookie) : send(method, path, cookie, "{}");
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << method << ' ' << path;
    const Json body = json(answer);
    EXPECT_EQ(body["status"], "ERROR") << path;
    // Errors keep an empty list under "results", so a client can read the same members as in a
    // success.
    EXPECT_EQ(body["results"], Json::array()) << path;
    EXPECT_EQ(answer->get_header_value("X-Brenvold-Version"), "4.12") << path;
  }
  // The routes under "/vizaz/security" have an error form of their own, checked here only for its
  // message.
  auto group = get("/vizaz/security/rest/groups/nope", cookie);
  EXPECT_EQ(group->status, 404);
  EXPECT_TRUE(json(group)["message"].is_string());
}

TEST_F(DemoServerTest, MalformedBodiesAnswer400) {
  const std::string cookie = teacherCookie();
  // The brackets balance, so this is well-formed JSON, but it is nested 100,000 levels deep. The
  // server has to refuse it with an ordinary answer and go on serving the routes that follow.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::pair<const char*, std::string> routes[] = {
      {"POST", kApi + "/education/lessons"},
      {"PUT", kApi + "/education/lessons/" + kLesson},
      {"POST", kApi + "/education/lesson/templates"},
      {"POST", kApi + "/apps"},
      {"POST", kApi + "/usergroup"},
      {"POST", kApi + "/push/devices"},
      {"POST", kApi + "/devices/" + kEmployeeDevice + "/actions"},
      {"PUT", "/vizaz/security/rest/groups/0c000000-0000-4000-8000-000000000001"},
  };
  for (const auto& [method, path] : routes) {
    // Three ways to be wrong: an object that breaks off, valid JSON that is a list where an object
    // is needed, and the deep nesting.
    for (const std::string& body : {std::string("{\"name\":"), std::string("[1,2]"), deep}) {
      auto answer = send(method, path, cookie, body);
      ASSERT_TRUE(answer) << path << ": " << httplib::to_string(answer.error());
      // The failure text shows only the first 10 characters of the body, as the deep one has
      // 200,000.
      EXPECT_EQ(answer->status, 400) << method << ' ' << path << ' ' << body.substr(0, 10);
      EXPECT_EQ(json(answer)["message"], "Malformed JSON body") << path;
    }
  }
  // Here the body parses and is an object, but one field has the wrong type. That is refused as
  // well and not stored.
  auto lists = send("POST", kApi + "/education/lessons", cookie, R"({"name":"x","appUuids":"not a list"})");
  EXPECT_EQ(lists->status, 400);
}

// --- records -------------------------------------------------------------------------------------

TEST_F(DemoServerTest, LessonsAreCreatedFromTheCourseAndRunThroughTheirActions) {
  const std::string cookie = teacherCookie();
  // The request asks for "ACTIVE" and names no students or owner. The checks below show that the
  // status is ignored, the owner is the caller and the students come from the course.
  const Json lesson = {{"name", "Fractions again"},
                       {"courseUuid", kMathsCourse},
                       {"appUuids", {"0e000000-0000-4000-8000-000000000001"}},
                       {"status", "ACTIVE"}};
  auto created = send("POST", kApi + "/education/lessons", cookie, lesson.dump());
  ASSERT_EQ(created->status, 200);
  const Json stored = json(created)["results"][0];
  const std::string uuid = stored["uuid"];
  EXPECT_EQ(stored["status"], "PREPARATION") << "the status changes only through actions";
  EXPECT_EQ(stored["ownerUuid"], kTeacher);
  EXPECT_EQ(stored["students"].size(), 3u);
  const Json sam = stored["studentInformation"]["0b000000-0000-4000-8000-000000000004"];
  EXPECT_EQ(sam["studentDevices"].size(), 1u);
  EXPECT_TRUE(sam["studentProblems"].empty());
  const Json simon = stored["studentInformation"]["0b000000-0000-4000-8000-000000000006"];
  // Simon's only problem is the app that the lesson needs and his device lacks; for Sam the
  // problem list is empty.
  EXPECT_EQ(simon["studentDevices"][0]["lessonDeviceProblems"], Json::array({"MISSING_APPS"}));
  EXPECT_EQ(simon["studentDevices"][0]["missingApps"][0]["packageName"], "com.example.demoschool.timetable");

  // Runs one action on the new lesson and gives the raw answer, so that a refusal can be checked
  // as well as a success.
  const auto act = [&](const char* action) {
    return send("POST", kApi + "/education/lessons/" + uuid + "/actions", cookie, Json{{"actionType", action}}.dump());
  };
  // A lesson in preparation cannot be stopped. The refusal also has to leave the status alone,
  // since the START below reports "PREPARATION" as the old one.
  EXPECT_EQ(act("STOP")->status, 400);
  auto started = act("START");
  ASSERT_EQ(started->status, 200);
  EXPECT_EQ(json(started)["results"][0],
            (Json{{"actionType", "START"}, {"oldLessonStatus", "PREPARATION"}, {"newLessonStatus", "ACTIVE"}}));
  // Starting the lesson also made its students active, which a fresh read has to show.
  EXPECT_EQ(json(get(kApi + "/education/lessons/" + uuid,
                     cookie))["results"][0]["students"]["0b000000-0000-4000-8000-000000000004"],
            "ACTIVE");
  EXPECT_EQ(json(act("STOP"))["results"][0]["newLessonStatus"], "FINISHED");

  auto removed = send("DELETE", kApi + "/education/lessons/" + uuid, cookie, "");
  // The removal answers with the uuid alone, not with the removed record.
  EXPECT_EQ(json(removed)["results"][0], uuid);
  EXPECT_EQ(get(kApi + "/education/lessons/" + uuid, cookie)->status, 404);
}

// Reading a running lesson moves its simulated students on by one step, so the number and order of
// the reads decide what each check sees. An extra GET before the comparisons would shift them all.
TEST_F(DemoServerTest, RunningLessonsStudentsChangeWithEveryRead) {
  const std::string cookie = teacherCookie();
  const std::string sam = "0b000000-0000-4000-8000-000000000004", sofia = "0b000000-0000-4000-8000-000000000005",
                    simon = "0b000000-0000-4000-8000-000000000006";
  const std::string puzzles = "0e000000-0000-4000-8000-000000000014";  // no volume-purchase licence left
  const Json lesson = {{"name", "Puzzles"}, {"courseUuid", kMathsCourse}, {"appUuids", {puzzles}}};
  const std::string uuid = json(send("POST", kApi + "/education/lessons", cookie, lesson.dump()))["results"][0]["uuid"];
  ASSERT_EQ(send("POST", kApi + "/education/lessons/" + uuid + "/actions", cookie, R"({"actionType":"START"})")->status,
            200);

  // One row per read: each student's level and problems (the student's, then each device's).
  const auto read = [&] {
    // One request per call, and so one step of the simulation; the three rows are then taken from
    // that single answer.
    const Json information = json(get(kApi + "/education/lessons/" + uuid, cookie))["results"][0]["studentInformation"];
    std::vector<std::string> rows;
    for (const auto& student : {sam, sofia, simon}) {
      const Json& s = information[student];
      std::string row = s["mostSevereProblemLevel"].get<std::string>();
      for (const auto& p : s["studentProblems"]) row += " " + p.get<std::string>();
      for (const auto& d : s["studentDevices"]) {
        for (const auto& p : d["lessonDeviceProblems"]) row += " " + p.get<std::string>();
        // A uuid has 36 characters, so `substr(34)` keeps the last two: the puzzles app ending in
        // "0014" shows as "14".
        for (const auto& a : d["appsMissingVppLicense"]) row += " licence:" + a.get<std::string>().substr(34);
      }
      rows.push_back(row);
    }
    return rows;
  };
  using Rows = std::vector<std::string>;
  // Simon has no problems listed yet and stands at "INFO"; his missing app and licence appear with
  // the second read.
  EXPECT_EQ(read(), (Rows{"NOTHING", "WARNING MISSING_APPS", "INFO"})) << "the first two report in";
  EXPECT_EQ(read(),
            (Rows{"NOTHING", "WARNING MISSING_APPS", "WARNING MISSING_APPS MISSING_VPP_ASSIGNMENTS licence:14"}));
  EXPECT_EQ(read(), (Rows{"ERROR HAS_NO_DEVICE", "WARNING MISSING_APPS",
                          "WARNING MISSING_APPS MISSING_VPP_ASSIGNMENTS licence:14"}))
      << "sam's device went offline";
  // A fourth read, to show that the simulation stays in its last state and does not start over.
  EXPECT_EQ(read()[0], "ERROR HAS_NO_DEVICE");

  // The teacher's switch of a student is kept; students not in the lesson are not added.
  Json changed = json(get(kApi + "/education/lessons/" + uuid, cookie))["results"][0];
  // The record is sent back whole with two edits: a student of the lesson switched off, and a
  // person added who is not in the lesson.
  changed["students"][sofia] = "INACTIVE";
  changed["students"]["0b000000-0000-4000-8000-000000000001"] = "ACTIVE";
  ASSERT_EQ(send("PUT", kApi + "/education/lessons/" + uuid, cookie, changed.dump())->status, 200);
  const Json stored = json(get(kApi + "/education/lessons/" + uuid, cookie))["results"][0];
  // Compares the whole object, so the added person must be absent and the two untouched students
  // still active.
  EXPECT_EQ(stored["students"], (Json{{sam, "ACTIVE"}, {sofia, "INACTIVE"}, {simon, "ACTIVE"}}));
  // The status is kept in two places of the record, and both have to follow the switch.
  EXPECT_EQ(stored["studentInformation"][sofia]["studentStatus"], "INACTIVE");
}

TEST_F(DemoServerTest, LessonEndingOutsideTheScheduleCarriesError3222) {
  // The shipped timetable covers the whole day, so no time would lie outside it. Cutting it to the
  // school day, which ends at 15:35, makes 18:00 an invalid end.
  server_->inspect(keepSchoolDayOnly);
  const std::string cookie = teacherCookie();
  Json lesson = json(get(kApi + "/education/lessons/" + kLesson, cookie))["results"][0];
  // Rounds down to midnight UTC in milliseconds. This value is exactly 19875 days, so the
  // remainder is 0; with another timestamp the rounding would matter, and the times below count
  // from midnight.
  const std::int64_t day = 1717200000000 - 1717200000000 % 86400000;
  // 9 * 60 + 35 = 575 minutes, or 34,500,000 ms after midnight.
  lesson["desiredEndTime"] = day + (9 * 60 + 35) * 60000;  // 09:35, inside
  EXPECT_EQ(send("PUT", kApi + "/education/lessons/" + kLesson, cookie, lesson.dump())->status, 200);
  lesson["desiredEndTime"] = day + 18 * 3600000;  // 18:00, after the last lesson
  auto late = send("PUT", kApi + "/education/lessons/" + kLesson, cookie, lesson.dump());
  EXPECT_EQ(late->status, 400);
  // The errors are keyed by their code as text, which is how a client tells this refusal from
  // other 400 answers.
  EXPECT_TRUE(json(late)["errors"].contains("3222"));
  EXPECT_TRUE(json(late)["results"].empty());
}

// Goes through the invitation in order: a look with the wrong and the right password, an attempt
// with a weak new password, then the real acceptance, which can happen once.
TEST_F(DemoServerTest, InvitationIsCheckedAndAcceptedOnce) {
  const std::string path = "/vizaz/security/rest/users/" + kInvited + "/invitations";
  // Not activated yet: no password opens the account, the one of the data folder included.
  EXPECT_TRUE(login("ivy.invited", "not-yet-set").empty());
  // A wrong invitation password answers 404, just as a used invitation does at the end.
  EXPECT_EQ(client_->Get((path + "?password=wrong").c_str())->status, 404);
  auto check = client_->Get((path + "?password=invite-ivy-2024").c_str());
  ASSERT_EQ(check->status, 200);
  EXPECT_EQ(json(check)["user"]["email"], "ivy.invited@demo-school.example");

  Json accept = {{"oldPassword", "invite-ivy-2024"},
                 {"newPassword", "short"},
                 {"givenName", "Ivy"},
                 {"surname", "Invited"},
                 {"username", "ivy"},
                 {"email", nullptr}};
  // The weak password is refused with 422 and must not use up the invitation: the next request
  // repeats it with only the new password changed and succeeds.
  auto weak = client_->Put(path.c_str(), accept.dump(), "application/json");
  EXPECT_EQ(weak->status, 422);
  EXPECT_TRUE(json(weak)["message"].is_string());
  accept["newPassword"] = "ivy-password-1";
  auto accepted = client_->Put(path.c_str(), accept.dump(), "application/json");
  ASSERT_EQ(accepted->status, 200);
  EXPECT_EQ(json(accepted)["user"]["name"], "ivy");
  // The account is now open under the user name chosen in the acceptance and with the new
  // password.
  EXPECT_FALSE(login("ivy", "ivy-password-1").empty());
  // Sends the accepted request once more, word for word. The invitation no longer exists, so this
  // cannot set the password a second time.
  EXPECT_EQ(client_->Put(path.c_str(), accept.dump(), "application/json")->status, 404) << "used up";
}

// Registers a push device, changes it and reads it back, to see that the PUT is stored and not
// merely answered.
TEST_F(DemoServerTest, PushDevicesAnswerInTheOlderEnvelope) {
  const std::string cookie = teacherCookie();
  auto created = send("POST", kApi + "/push/devices", cookie, R"({"token":"abc","badge":0,"attributes":{}})");
  ASSERT_EQ(created->status, 200);
  const Json body = json(created);
  // Only the presence of the four members is checked, not what they hold.
  for (const char* key : {"total", "status", "message", "results"}) EXPECT_TRUE(body.contains(key)) << key;
  const std::string uuid = body["results"][0]["uuid"];
  EXPECT_EQ(send("PUT", kApi + "/push/devices/" + uuid, cookie, R"({"token":"def","badge":2})")->status, 200);
  EXPECT_EQ(json(get(kApi + "/push/devices/" + uuid, cookie))["results"][0]["token"], "def");
}

TEST_F(DemoServerTest, UserGroupLookupNamesUsersAndGroups) {
  // One user, one group and one value that names neither. The unknown value is left out of the
  // answer without an error, which is why two results come back for three values.
  const Json body = {{"values", {kTeacher, "0c000000-0000-4000-8000-000000000001", "unknown"}}};
  const Json results = json(send("POST", kApi + "/usergroup", teacherCookie(), body.dump()))["results"];
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], (Json{{"uuid", kTeacher}, {"name", "Tara Teacher"}, {"type", "USER"}}));
  EXPECT_EQ(results[1]["type"], "GROUP");
}

TEST_F(DemoServerTest, LinksPointAtThisServerAndIconsLoad) {
  const Json app = json(get(kApi + "/apps/0e000000-0000-4000-8000-000000000001", teacherCookie()))["results"][0];
  const std::string link = app["versions"][0]["icon"]["link"];
  // The port is chosen when the server starts, so a link that begins with the base address must
  // have been made for this server. The check is fatal because the next step cuts that prefix off.
  ASSERT_EQ(link.rfind(server_->baseUrl(), 0), 0u) << link;
  // The client is already bound to the host and port and takes only the path.
  auto icon = client_->Get(link.substr(server_->baseUrl().size()).c_str());
  ASSERT_EQ(icon->status, 200);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
  // A PNG file starts with one non-text byte followed by the letters "PNG", so the comparison
  // begins at index 1.
  EXPECT_EQ(icon->body.substr(1, 3), "PNG");
}

// A known path with the wrong method has to be told apart from an unknown path, and the "Allow"
// header has to name what would work. HEAD is listed wherever GET is.
TEST_F(DemoServerTest, WrongMethodsOnKnownPathsAnswer405WithTheAllowedOnes) {
  const std::string cookie = teacherCookie();
  const struct {
    const char* method;
    std::string path;
    const char* allowed;
  } cases[] = {
      {"DELETE", kApi + "/categories", "GET, HEAD"},
      {"PUT", kApi + "/education/lessons", "GET, HEAD, POST"},
      {"DELETE", "/vizaz/security/rest/auth/login", "POST"},
      {"POST", "/vizaz/security/rest/groups/0c000000-0000-4000-8000-000000000001", "GET, HEAD, PUT"},
  };
  for (const auto& c : cases) {
    auto answer = c.method == std::string("GET") ? get(c.path, cookie) : send(c.method, c.path, cookie, "{}");
    ASSERT_TRUE(answer) << c.path;
    EXPECT_EQ(answer->status, 405) << c.method << ' ' << c.path;
    // Compared as one text, so the order of the methods and the separator count as well.
    EXPECT_EQ(answer->get_header_value("Allow"), c.allowed) << c.path;
    EXPECT_EQ(json(answer)["message"], "Method not allowed") << c.path;
  }
  // DELETE on a path that does not exist stays 404: 405 is kept for paths the server knows.
  EXPECT_EQ(send("DELETE", kApi + "/no/such/route", cookie, "")->status, 404);
}

// Sends heads that the server has to refuse, written by hand so that their fields reach the server
// exactly as they stand here. Each refusal still has to be an answer with the JSON error envelope.
TEST_F(DemoServerTest, RefusedHeadsAnswerWithAnErrorEnvelope) {
  // A ready header line with a valid session, so that a missing login cannot be the reason for a
  // refusal.
  const std::string cookie = "Cookie: " + teacherCookie() + "\r\n";
  std::string manyFields;
  // Each field is tiny; it is their number, 200, that is too much. The next row tests the size
  // instead, with a single field of 70 * 1024 = 71,680 bytes.
  for (int i = 0; i < 200; ++i) manyFields += "X-Extra-" + std::to_string(i) + ": value\r\n";
  // 4194305 is 4 * 1024 * 1024 + 1, one byte above the body limit. The two rows with conflicting
  // lengths have no single reading of where the body ends, so they are bad requests.
  const struct {
    const char* what;
    std::string fields;
    int status;
    const char* message;
  } cases[] = {
      {"too many fields", manyFields, 431, "Request header fields too large"},
      {"one field above the head limit", "X-Big: " + std::string(70 * 1024, 'b') + "\r\n", 431,
       "Request header fields too large"},
      {"two lengths", "Content-Length: 2\r\nContent-Length: 3\r\n", 400, "Bad request"},
      {"a length beside chunks", "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", 400, "Bad request"},
      {"a field line without a colon", "Content-Length: 2\r\nNo colon\r\n", 400, "Bad request"},
      {"a body above 4 MB", "Content-Length: 4194305\r\n", 413, "Request body too large"},
  };
  for (const auto& c : cases) {
    // A new connection for each row, because `readToEnd` uses a connection up.
    RawConnection connection(server_->port());
    // The body sent is just "{}", whatever length the head claims. For the row above 4 MB the
    // server therefore has to decide from the head alone, without waiting for the bytes.
    ASSERT_TRUE(
        connection.send("POST " + kApi + "/apps HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cookie + c.fields + "\r\n{}"));
    const std::string answer = connection.readToEnd();
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << c.what;
    // The body starts 4 characters after the start of the blank line. If there is none, `find`
    // gives the largest `size_t` and adding 4 wraps round to 3; `min` then keeps the start within
    // a shorter answer, so `substr` does not throw.
    const Json body = Json::parse(answer.substr(std::min(answer.size(), answer.find("\r\n\r\n") + 4)), nullptr, false);
    EXPECT_EQ(body.value("message", ""), c.message) << c.what;
    EXPECT_EQ(body.value("status", ""), "ERROR") << c.what;
  }
  // After the refusals an ordinary request is still served.
  EXPECT_EQ(get(kApi + "/apps", teacherCookie())->status, 200);
}

// The app list is asked for again and again, and repeated answers may be kept ones. The test
// checks that a kept answer is not given to the wrong caller or for the wrong filter, and not
// after a change.
TEST_F(DemoServerTest, AppListAnswersFollowTheCallerTheFilterAndEveryChange) {
  const std::string employee = login("emma.employee", "demo-emma-2024");
  const std::string reviewer = login("rick.reviewer", "demo-rick-2024");
  // Leaves the filter out of the query when it is empty, since an empty filter text would not
  // parse as a filter.
  const auto list = [&](const std::string& cookie, const std::string& filter = "") {
    const std::string query =
        "?locale=en_US" + (filter.empty() ? "" : "&filter=" + httplib::detail::encode_query_param(filter));
    return json(get(kApi + "/apps" + query, cookie));
  };
  const std::string app = list(employee)["results"][0]["uuid"];
  const auto operationsOfFirst = [](const Json& answer) { return answer["results"][0]["allowedAppOperations"].dump(); };
  const Json before = list(employee);
  // The same request again with nothing changed between them has to give the same answer.
  EXPECT_EQ(list(employee), before);
  // The two callers differ in what they may do with the first app, so an answer made for one must
  // not serve the other.
  EXPECT_NE(operationsOfFirst(list(reviewer)), operationsOfFirst(before)) << "a reviewer may do more";
  const std::string webClips = R"({"type":"string","fieldName":"type","value":"WEBCLIP"})";
  EXPECT_EQ(list(employee, webClips)["total"], 8);
  EXPECT_EQ(list(employee, R"({"type":"alwaysFalse"})")["total"], 0);

  // A change through a request shows in the next answer.
  Json record = json(get(kApi + "/apps/" + app, employee))["results"][0];
  record["defaultName"] = "Renamed by a request";
  ASSERT_EQ(send("PUT", kApi + "/apps/" + app, employee, record.dump())->status, 200);
  EXPECT_EQ(list(employee)["results"][0]["defaultName"], "Renamed by a request");
  // The employee made the change, but the reviewer's list has to show it too.
  EXPECT_EQ(list(reviewer)["results"][0]["defaultName"], "Renamed by a request");
  // So does a change made beside the requests.
  server_->inspect([&](DemoData& data) { (*data.find("apps", app))["defaultName"] = "Renamed beside"; });
  EXPECT_EQ(list(employee)["results"][0]["defaultName"], "Renamed beside");
  // The filtered list is asked for again after both changes. A new name does not alter the type,
  // so there are still 8 web clips.
  EXPECT_EQ(list(employee, webClips)["total"], 8);
}

// Compares the served list with one built on the spot from the data, byte for byte. It first makes
// changes that must leave the kept answer alone, then changes that must replace it.
TEST_F(DemoServerTest, KeptAppListIsTheFreshOneByteForByteAndOutlivesSignInsAndPushRegistrations) {
  const std::string employee = login("emma.employee", "demo-emma-2024");
  const std::string older = kApi + "/apps?locale=en_US";
  // A failed request gives an empty text, which equals no real list, so the comparisons below fail
  // rather than pass by chance.
  const auto body = [&] {
    auto answer = get(older, employee);
    return answer && answer->status == 200 ? answer->body : std::string();
  };
  // The answer built from the data now, and the revision its kept answers follow.
  const auto fresh = [&] {
    std::pair<std::string, std::uint64_t> built;
    // The list and the revision are taken in one inspection, so they belong to the same state of
    // the data. The inspection itself raises the revision, as the server cannot know whether the
    // function changed something.
    server_->inspect([&](DemoData& data) { built = {legacyAppList(data, "en_US").dump(), data.catalogRevision()}; });
    return built;
  };
  const std::string kept = body();
  const auto [built, revision] = fresh();
  // Fatal, because the later comparisons all start from this answer being right.
  ASSERT_EQ(kept, built);

  // Signing in and out and push registrations change nothing the list shows: the kept answer stays.
  const std::string other = login("rick.reviewer", "demo-rick-2024");
  ASSERT_EQ(send("POST", "/vizaz/security/rest/auth/logout", other, "{}")->status, 200);
  ASSERT_EQ(send("POST", kApi + "/push/devices", employee, R"({"token":"0123abcd"})")->status, 200);
  EXPECT_EQ(body(), kept);
  // Two inspections have run by now, and the revision differs by one between them. The sign-in,
  // the logout and the push registration in between have added nothing.
  EXPECT_EQ(fresh().second, revision + 1) << "only the inspection itself counts as a change";

  // Every change of what the list holds is in the next answer, as a fresh build has it.
  const std::string app = "0e000000-0000-4000-8000-000000000001";
  ASSERT_EQ(send("PUT", kApi + "/apps/" + app + "/versions/0f000000-0000-4000-8000-000000000012/approve", employee,
                 R"({"releaseStatus":"RELEASE"})")
                ->status,
            200);
  const std::string released = body();
  // Checked together with the next line: the answer has to differ from the old one and also be the
  // right new one.
  EXPECT_NE(released, kept);
  EXPECT_EQ(released, fresh().first);
  server_->inspect([&](DemoData& data) { (*data.find("apps", app))["defaultName"] = "Renamed beside"; });
  // `body` and `fresh` may run in either order here. The inspection raises the revision but
  // changes no content, so both give the same text.
  EXPECT_EQ(body(), fresh().first);
  EXPECT_NE(body(), released);
}

// Eight readers fetch the list while the main thread renames an app 40 times. A rename changes no
// count, so a reader can test each answer by its status, its form and its number of records.
TEST_F(DemoServerTest, KeptAppListsGoToManyReadersAtOnceWhileRequestsChangeTheList) {
  const std::string employee = login("emma.employee", "demo-emma-2024");
  const std::string reviewer = login("rick.reviewer", "demo-rick-2024");
  const std::string app = "0e000000-0000-4000-8000-000000000001";
  const std::vector<std::string> paths{kApi + "/apps", kApi + "/apps?locale=en_US"};
  std::vector<std::size_t> totals;
  totals.reserve(paths.size());
  // Taken before the threads start; from then on they only read it.
  for (const auto& path : paths) totals.push_back(json(get(path, employee))["results"].size());
  // With no records, the readers' comparison of counts would prove nothing.
  ASSERT_GT(totals[0], 0u);

  // Readers on connections of their own, as clients asking at once, while the fixture's client
  // renames an app again and again.
  std::atomic<bool> renaming{true};
  // The threads only count, and the main thread judges the sums after joining them.
  std::atomic<int> answers{0};
  std::atomic<int> wrong{0};
  constexpr int kReaders = 8;
  std::vector<std::thread> readers;
  readers.reserve(kReaders);
  for (int i = 0; i < kReaders; ++i) {
    // Captures the locals by reference but `i` by value, as the loop goes on changing it. The
    // references hold because the threads are joined before the function ends.
    readers.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", server_->port());
      client.set_keep_alive(true);
      // Odd readers are the reviewer and even ones the employee. With `(i / 2) % 2`, readers 0, 1,
      // 4 and 5 take the first path and 2, 3, 6 and 7 the second, so each pair of caller and path
      // has two readers.
      const std::string& cookie = i % 2 ? reviewer : employee;
      const std::size_t which = (i / 2) % paths.size();
      // Tests its condition at the end, so each reader asks at least once, even if the renaming is
      // over before its thread gets going.
      do {
        auto answer = client.Get(paths[which].c_str(), httplib::Headers{{"Cookie", cookie}});
        const Json list = json(answer);
        if (!answer || answer->status != 200 || !list.is_object() || list["results"].size() != totals[which]) ++wrong;
        ++answers;
      } while (renaming.load());
    });
  }
  int renamed = 0;
  // Leaves the loop on a failure and does not use ASSERT: returning here would destroy running
  // threads, which ends the program. The count is checked after the join.
  for (; renamed < 40; ++renamed) {
    Json record = json(get(kApi + "/apps/" + app, employee))["results"][0];
    record["defaultName"] = "Renamed " + std::to_string(renamed);
    auto answer = send("PUT", kApi + "/apps/" + app, employee, record.dump());
    if (!answer || answer->status != 200) break;
  }
  // Has to come before the joins; the readers go on until they see it.
  renaming = false;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(renamed, 40);
  EXPECT_EQ(wrong.load(), 0) << "of " << answers.load() << " answers";
  // What the readers were given last is the data as the last change left it.
  EXPECT_EQ(json(get(paths[0], employee))["results"][0]["defaultName"], "Renamed 39");
  EXPECT_EQ(json(get(paths[0], reviewer))["results"][0]["defaultName"], "Renamed 39");
}

// Eight connections that never finish their request stay open while 200 clients ask at the same
// time. None of the 200 may be held up or lost, and the log must have one unbroken line for each
// answer.
TEST(DemoServerLoadTest, ServesManyConcurrentClientsBesideSlowOnesAndLogsWholeLines) {
  std::mutex logMutex;
  std::string log;
  DemoServerOptions options;
  // Answers finish on several threads at once, so the lines are gathered under a lock.
  options.requestLog = [&](const std::string& line) {
    std::lock_guard lock(logMutex);
    log += line;
  };
  DemoServer server(options, shippedData());
  ASSERT_TRUE(server.start());
  // Clients that never finish their request heads.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server.port()));
    // The blank line that would end the head is missing, so the server has to keep waiting for it.
    ASSERT_TRUE(slow.back()->send("GET " + kApi + "/apps HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  }
  // Every client keeps its connection open after its answer, idle, until all are answered.
  constexpr int kClients = 200;
  std::vector<std::unique_ptr<httplib::Client>> clients;
  // Sized before the threads start: each thread writes only its own element, so they need no lock.
  std::vector<int> statuses(kClients, 0);
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", server.port()));
    clients.back()->set_keep_alive(true);
  }
  // Even clients ask for the app list and odd ones log out, both without a session: 401 and 200. A
  // client that got no answer stores its error as a negative number, which matches neither.
  const auto ask = [&](int i) {
    const auto path = i % 2 ? "/vizaz/security/rest/auth/logout" : "/brenvold/api/v1/apps";
    auto answer = i % 2 ? clients[i]->Post(path, "{}", "application/json") : clients[i]->Get(path);
    statuses[i] = answer ? answer->status : -static_cast<int>(answer.error());
  };
  // The first client asks before the others start: the client library builds its response-line
  // pattern on first use, in a function-local static whose guard ThreadSanitizer cannot see (the
  // library is not instrumented), and would report the other threads' reads of it as a race.
  ask(0);
  std::vector<std::thread> threads;
  // Starts at 1, since client 0 has already asked.
  for (int i = 1; i < kClients; ++i) threads.emplace_back(ask, i);
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kClients; ++i) EXPECT_EQ(statuses[i], i % 2 ? 200 : 401) << "client " << i;
  // The server is stopped before the log is read, because the text is read below without the lock.
  server.stop();

  std::istringstream lines(log);
  // The slow clients' heads never end: they end with the server, unanswered, or with a 408 when
  // the clients took longer than the server's head timeout (a slow or instrumented build).
  const std::regex whole(R"(GET /brenvold/api/v1/apps -> 40[18]|POST /vizaz/security/rest/auth/logout -> 200)");
  int count = 0;
  int timedOut = 0;
  // Counts every line, the unexpected ones too, so a torn line fails both the pattern and the
  // total.
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
    if (line.ends_with("408")) ++timedOut;
  }
  // Only the clients that never finished may time out, at most 8.
  EXPECT_LE(timedOut, static_cast<int>(slow.size()));
  // Without the time-outs there is exactly one line for each of the 200 clients.
  EXPECT_EQ(count - timedOut, kClients);
}

// --- faults and options ------------------------------------------------------------------------

TEST_F(DemoServerTest, InjectedFaultsReplaceTheAnswer) {
  const std::string cookie = teacherCookie();
  ASSERT_EQ(get(kApi + "/apps", cookie)->status, 200);  // the list is kept from here on
  server_->addFault(*FaultRule::parse("status=503@GET " + kApi + "/apps"));
  // Without a method, and with a pattern for the path, this covers whatever lies below
  // "/education/".
  server_->addFault(*FaultRule::parse("malformed@" + kApi + "/education/.*"));
  server_->addFault(*FaultRule::parse("drop@" + kApi + "/vpp/tokens"));
  EXPECT_EQ(get(kApi + "/apps", cookie)->status, 503) << "a fault comes before a kept answer";
  EXPECT_EQ(send("POST", kApi + "/apps", cookie, "{}")->status, 200) << "only GET is faulty";
  auto malformed = get(kApi + "/education/lessons", cookie);
  // The status still says success; only parsing the body shows the fault.
  EXPECT_EQ(malformed->status, 200);
  EXPECT_TRUE(json(malformed).is_discarded());
  EXPECT_FALSE(get(kApi + "/vpp/tokens", cookie)) << "the connection ends mid-answer";
  server_->addFault(*FaultRule::parse("redirect=307:http://127.0.0.1:1/collect@POST " + kApi + "/apps"));
  auto redirected = send("POST", kApi + "/apps", cookie, "{}");
  ASSERT_TRUE(redirected);
  // The client does not follow redirects unless told to, so the 307 itself arrives here and
  // nothing is sent to the address it names.
  EXPECT_EQ(redirected->status, 307);
  EXPECT_EQ(redirected->get_header_value("Location"), "http://127.0.0.1:1/collect");
  server_->clearFaults();
  // Once the rules are cleared, the two paths that failed before answer normally again.
  EXPECT_EQ(get(kApi + "/vpp/tokens", cookie)->status, 200);
  EXPECT_EQ(get(kApi + "/apps", cookie)->status, 200);
}

// Kept app lists and resource files are written from shared bytes, the settings from a body of
// their own: padded, each is the same answer with spaces behind it.
TEST_F(DemoServerTest, PaddedAnswersKeepTheirBytes) {
  const std::string cookie = teacherCookie();
  for (const std::string& path :
       {kApi + "/apps", kApi + "/settings", kApi + "/resources/0d000000-0000-4000-8000-000000000001/content"}) {
    SCOPED_TRACE(path);
    const auto plain = get(path, cookie);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->status, 200);
    // The rule takes the size of the whole body, not the number of spaces to add, so the 1000 is
    // added to the plain size here.
    const std::size_t size = plain->body.size() + 1000;
    server_->addFault(*FaultRule::parse("pad=" + std::to_string(size) + "@GET " + path));
    const auto padded = get(path, cookie);
    // Cleared before the fatal checks and before the next path, whose first request has to be
    // unpadded.
    server_->clearFaults();
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->status, 200);
    EXPECT_EQ(padded->get_header_value("Content-Length"), std::to_string(size));
    ASSERT_EQ(padded->body.size(), size);
    EXPECT_TRUE(padded->body.starts_with(plain->body)) << padded->body.substr(0, 80);
    // Searches from the end of the original bytes for something other than a space; finding
    // nothing means that only spaces were added.
    EXPECT_EQ(padded->body.find_first_not_of(' ', plain->body.size()), std::string::npos);
  }
}

// Reads one full command line first, then a redirect rule by itself, then a list of command lines
// that each have to be refused.
TEST(DemoServerOptionsTest, ReadsTheCommandLine) {
  std::string error;
  auto options =
      DemoServerOptions::fromArguments({"--port", "8443", "--data", "/tmp/d", "--latency-ms", "25", "--generate-apps",
                                        "10000", "--fault", "drop@POST /a/.*", "--cert", "c.pem", "--key", "k.pem"},
                                       &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->port, 8443);
  EXPECT_EQ(options->dataFolder, "/tmp/d");
  EXPECT_EQ(options->latency.count(), 25);
  EXPECT_EQ(options->generatedAppCount, 10000u);
  ASSERT_EQ(options->faults.size(), 1u);
  EXPECT_TRUE(options->faults[0].applies("POST", "/a/b"));
  EXPECT_FALSE(options->faults[0].applies("GET", "/a/b"));
  // The pattern has to cover the path from its start: "/x/a/b" contains "/a/b" but does not match
  // "/a/.*".
  EXPECT_FALSE(options->faults[0].applies("POST", "/x/a/b"));
  const auto redirect = FaultRule::parse("redirect=308:https://elsewhere.example:8443/take?x=1@POST /login");
  ASSERT_TRUE(redirect);
  EXPECT_EQ(redirect->kind, FaultRule::Kind::redirect);
  EXPECT_EQ(redirect->status, 308);
  // The location has colons, slashes and a query of its own. The rule has to keep it whole up to
  // the "@".
  EXPECT_EQ(redirect->location, "https://elsewhere.example:8443/take?x=1");
  EXPECT_TRUE(redirect->applies("POST", "/login"));

  // The refusals, in order: a port above 65535, an option without its value, a status that is too
  // low, an unknown fault, a pattern with an open bracket, a redirect with a status of 200,
  // redirects without and with an empty location, a certificate without its key, and an unknown
  // option.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--port", "70000"},
                                              {"--port"},
                                              {"--fault", "status=99@/x"},
                                              {"--fault", "explode@/x"},
                                              {"--fault", "drop@/x("},
                                              {"--fault", "redirect=200:/y@/x"},
                                              {"--fault", "redirect=307@/x"},
                                              {"--fault", "redirect=307:@/x"},
                                              {"--cert", "c.pem"},
                                              {"--colour", "red"}}) {
    // Cleared for each row, so that a message left from the row before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(DemoServerOptions::fromArguments(bad, &error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(DemoDataTest, LoadErrorsNameTheProblemAndGeneratedCataloguesServe) {
  std::string error;
  // Only the error text matters here; the returned data is dropped.
  DemoData::load("/nonexistent/demo-data", &error);
  EXPECT_NE(error.find("not a folder"), std::string::npos);

  DemoServerOptions options;
  options.generatedAppCount = 1000;
  DemoServer server(options, shippedData());
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(60);  // a sanitized server on a loaded machine
  const Json login = {{"userName", "emma.employee"}, {"password", "demo-emma-2024"}};
  auto session = client.Post("/vizaz/security/rest/auth/login", login.dump(), "application/json");
  ASSERT_TRUE(session) << httplib::to_string(session.error());
  ASSERT_EQ(session->status, 200);
  const std::string cookie = session->get_header_value("Set-Cookie");
  // Only the part before the first ";" is the cookie; the rest are attributes for the client.
  auto apps = client.Get("/brenvold/api/v1/apps", httplib::Headers{{"Cookie", cookie.substr(0, cookie.find(';'))}});
  ASSERT_TRUE(apps) << httplib::to_string(apps.error());
  ASSERT_EQ(apps->status, 200);
  // Exactly the number asked for, so the generated apps make up the whole list.
  EXPECT_EQ(Json::parse(apps->body)["total"], 1000);
}

// Works on the data alone, without a server. One device resolves its rule by installing the
// missing app, while another installs it too and stays in violation for a different reason.
TEST(DemoDataTest, InstallingTheRequiredAppResolvesTheAppRule) {
  DemoData data = shippedData();
  // Despite their names, this and the next one are uuids of devices, not of users.
  const std::string emma = "12000000-0000-4000-8000-000000000001";
  const std::string student = "12000000-0000-4000-8000-000000000003";
  const std::string canteen = "0e000000-0000-4000-8000-000000000002";
  // Reads the statuses anew from the data on each call, in the order of the device's violations.
  const auto statuses = [&](const std::string& device) {
    std::vector<std::string> out;
    for (const auto& v : data["legacyCatalog"]["complianceViolations"][device]) out.push_back(v.value("status", ""));
    return out;
  };
  EXPECT_FALSE(complianceAppInstalled(data, emma, "0e000000-0000-4000-8000-000000000001"));  // not required
  // An unknown device is answered with false and is no error.
  EXPECT_FALSE(complianceAppInstalled(data, "no-such-device", canteen));
  EXPECT_EQ(statuses(emma), (std::vector<std::string>{"VIOLATED", "RESOLVED"}));
  // Goes by the uuid of the installed version, while the other calls here name the app itself.
  complianceVersionsInstalled(data, emma, {"0f000000-0000-4000-8000-000000000021"});  // Canteen Menu's version
  EXPECT_EQ(statuses(emma), (std::vector<std::string>{"RESOLVED", "RESOLVED"}));
  // The app is no longer among those to install, so reporting it again changes nothing and gives
  // false.
  EXPECT_FALSE(complianceAppInstalled(data, emma, canteen));  // once only

  // With forbidden apps still on the device the rule stays violated.
  auto& required = data["legacyCatalog"]["complianceViolations"][student][0]["details"]["toInstall"];
  // Gives the student's device the same missing app by editing the data, so that only the
  // forbidden apps make the difference to the case above.
  required.push_back({{"appUuid", canteen}, {"displayName", "Canteen Menu"}});
  // True means that the missing app was ticked off; the next check shows that this alone does not
  // resolve the rule.
  EXPECT_TRUE(complianceAppInstalled(data, student, canteen));
  EXPECT_EQ(statuses(student)[0], "VIOLATED");
}

TEST(DemoDataTest, FileShareConfigurationNamesTheSharesTheServerWasGiven) {
  // Starts a server with the given options, signs in and gives the shares of the first
  // configuration. The server lives only for this call, so each case has its own.
  const auto shares = [](const DemoServerOptions& options) {
    DemoServer server(options, shippedData());
    EXPECT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    const Json login = {{"userName", "emma.employee"}, {"password", "demo-emma-2024"}};
    auto session = client.Post("/vizaz/security/rest/auth/login", login.dump(), "application/json");
    const std::string cookie = session->get_header_value("Set-Cookie");
    auto answer = client.Get("/brenvold/api/v1/authorizedDevice/filesConfigurations",
                             httplib::Headers{{"Cookie", cookie.substr(0, cookie.find(';'))}});
    return Json::parse(answer->body)["results"][0]["shares"];
  };
  const auto paths = [](const Json& list) {
    std::vector<std::string> out;
    for (const auto& share : list) out.push_back(share["path"]);
    return out;
  };
  std::string error;
  auto given = DemoServerOptions::fromArguments(
      {"--webdav-share", "http://127.0.0.1:8080/dav/", "--smb-share", "smb://127.0.0.1:4445/classes"}, &error);
  ASSERT_TRUE(given) << error;
  const Json named = shares(*given);
  // The two given shares take the places of the first two in the data, and the third stays as
  // shipped.
  EXPECT_EQ(paths(named), (std::vector<std::string>{"http://127.0.0.1:8080/dav/", "smb://127.0.0.1:4445/classes",
                                                    "https://127.0.0.1:1/archive/"}));
  // Only the address was replaced: the SMB share keeps the account from the data.
  EXPECT_EQ(named[1]["username"], "demo-share");
  // Without options the shipped address appears, which shows that the values above came from the
  // command line.
  EXPECT_EQ(paths(shares(DemoServerOptions{}))[0], "https://127.0.0.1:1/students/");

  // Another SMB account in place of the data's (the tests' server has one of its own).
  auto account = DemoServerOptions::fromArguments({"--smb-share-account", "tester:pass:word"}, &error);
  ASSERT_TRUE(account) << error;
  const Json replaced = shares(*account);
  // The account is split at its first colon, so "tester:pass:word" gives the user "tester" and the
  // password "pass:word", which may hold colons itself.
  EXPECT_EQ(replaced[1]["username"], "tester");
  EXPECT_EQ(replaced[1]["managedPassword"], "pass:word");
  // The third share has an account of its own, and the option leaves it alone.
  EXPECT_EQ(replaced[2]["username"], "demo-archive");
  // Without a colon there is no telling the name from the password, so the option is refused.
  EXPECT_FALSE(DemoServerOptions::fromArguments({"--smb-share-account", "no-colon"}, &error));
}

}  // namespace
}  // namespace demo::testing
