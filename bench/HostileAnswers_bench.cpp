// SPDX-License-Identifier: Apache-2.0
// What one hostile answer costs the program: a user's flow (below) with the body of one answer
// replaced and its status kept (the demo server's "body=<file>@<path>" rule). The program `brenvold`
// runs as its own process, on the wall clock, fed its commands through a pipe as a user types them
// (each after the screen text that the step before awaits); the demo server is another process,
// whose CPU is not counted.
//
// Per run: the program's CPU (user + system, all its threads and the children it waited for, such
// as the share checks) and its peak resident size from the start until the flow's last screen is
// drawn, or a failure is told, and its resident size 1.5 s after that ("after"): what it keeps once
// the answer is read. Read from /proc while it runs, then it quits. A run that reaches neither
// within BRENVOLD_HOSTILE_DEADLINE seconds (120 by default) ends as "no end", one whose resident size
// passes 2.5 GB as "killed"; the table's last column says how each row's runs ended.
//
// The flows: sam.student's password login on a phone (the README's "password" set-up), ending when
// the store's app list shows, and the same followed by the side menu's FAQ; tara.teacher's login on
// a tablet, where her lesson in preparation opens in the classroom, which she leaves ("Exit") for
// the education section with her courses and lesson profiles; emma.employee's login on the tablet
// that the enrolment binds to her, then her compliance list, her shares, or the store's search
// ("Request"); rick.reviewer's login, then the approve form of a version in review and its
// permissions. "plain" rows run them with the demo's own answers.
//
// The answers and shapes are those of the outside checks that found the costs: the current
// authorization (a 200), the custom login settings (a 404, read as the record it would be), the app
// list (a 200), each as `[{},{},...]`, `[0,0,...]` and `["a","a",...]` of 60 MB, and all seven of a
// login at once as `[{},...]`; then each shape just within the bound of the answer's kind
// (AnswerBounds.h: a record, a list, an error), and within it as the values of a member the record
// does not know ({"x":[...]}) and of the list's own member ({"results":[...]}); nested shapes and the
// largest real answers. Rows named "96.2 ", "96.3 ", "97.1 ", ... are those of the issue's item
// (select them with --benchmark_filter): what an answer makes beyond its count, compact real app
// lists, joins of two lists, lists that screens copy, a check per share. Their answers are made of
// the demo's own where they can be, when a run first needs them.
//
// Arms, interleaved in one run (--benchmark_enable_random_interleaving=true, 3 repetitions by
// default): each row with this build's program and, when BRENVOLD_BASELINE_PROGRAM names another
// `brenvold` (an older build), with that one. One warm-up login outside the timed region. At the
// end a table gives, per row and arm, min and median of CPU, peak and after, and how the runs ended.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include "app/config/ManagedConfiguration.h"
#include "app/session/ApplicationDownloadHandler.h"
#include "bench/InterleavedRun.h"
#include "bench/ProgramProcess.h"
#include "kit/core/AnswerBounds.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kCurrentAuthorization = "GET /vizaz/system/security/currentAuthorization";
const char* const kLoginSettings = "GET /brenvold/api/v1/settings/customLoginSettings";
const char* const kAppList = "GET /brenvold/api/v1/apps";
const char* const kWorkflows = "GET /brenvold/api/v1/workflows";
/// The seven answers of sam.student's login that carry JSON.
const std::vector<std::string> kLoginAnswers{"POST /vizaz/security/rest/auth/login",
                                             kCurrentAuthorization,
                                             kLoginSettings,
                                             "GET /brenvold/api/v1/settings",
                                             "GET /brenvold/api/v1/workflows",
                                             kAppList,
                                             "POST /brenvold/api/v1/push/devices"};

/// What a run does after the login: sam.student's login on a phone (then, for the FAQ, the side
/// menu's "FAQ"); tara.teacher's on a tablet, which opens her lesson in preparation (the classroom)
/// and leaves it for the education section (courses and lesson profiles); emma.employee's on the tablet that the
/// enrolment binds to her, then the compliance list, the shares or the store's search ("Request");
/// rick.reviewer's on a phone, then the approve form of Timetable's version in review and its
/// permissions.
enum class Flow {
  studentLogin,
  studentFaq,
  studentContact,
  teacherClassroom,
  teacherProfiles,
  teacherExit,
  employeeCompliance,
  employeeShares,
  employeeSearch,
  reviewerApprove
};

struct Row {
  std::string name;
  std::vector<std::string> requests;    ///< whose bodies are replaced
  std::function<std::string()> body{};  ///< the file, made when a run first needs it
  std::vector<std::string> serverOptions{};
  Flow flow = Flow::studentLogin;
  /// The flow is run once before, in the same data folder and against the same server: the run
  /// measured is the enrolled tablet's next start, which finds what that one kept.
  bool again = false;
  /// With `again`: only the run before gets the replaced answers; the next start meets a fresh server
  /// of the demo's own answers, and pays for what the run before left in the data folder.
  bool beforeOnly = false;
  /// Further requests whose bodies are replaced, each by a file of its own.
  std::vector<std::pair<std::string, std::function<std::string()>>> moreBodies{};
};

/// `[item,item,...]` of about `bytes`, inside `head` and `tail`.
std::string repeated(const std::string& head, const std::string& item, std::uint64_t bytes, const std::string& tail) {
  std::string text = head + "[";
  const std::uint64_t room = bytes - head.size() - tail.size() - 2;
  const std::uint64_t count = (room + 1) / (item.size() + 1);
  text.reserve(bytes);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (i) text += ',';
    text += item;
  }
  return text + "]" + tail;
}

fs::path bodiesFolder() {
  static const fs::path folder = [] {
    auto path = fs::temp_directory_path() / ("brenvold-hostile-" + std::to_string(getpid()));
    fs::create_directories(path);
    return path;
  }();
  return folder;
}

/// The body file `name`, written from `make` when a run first asks for it (so that a filter that
/// leaves a row out costs nothing of its body).
std::function<std::string()> bodyFile(const std::string& name, std::function<std::string()> make) {
  return [name, make = std::move(make)] {
    const auto path = bodiesFolder() / name;
    if (!fs::exists(path)) std::ofstream(path, std::ios::binary) << make();
    return path.string();
  };
}

size_t appendBody(char* data, size_t size, size_t count, void* text) {
  static_cast<std::string*>(text)->append(data, size * count);
  return size * count;
}

/// A request of sam.student's: a GET of `path`, or a POST of `post` to it.
struct Ask {
  std::string path;
  std::string post{};
};

/// A demo user's name and password.
struct DemoUser {
  std::string name;
  std::string password;
};
const DemoUser kSam{"sam.student", "demo-sam-2024"};
const DemoUser kRick{"rick.reviewer", "demo-rick-2024"};

/// `user`'s answers to `asks` from a fresh demo server started with `options`, as the program asks
/// for them.
std::vector<nlohmann::ordered_json> demoAnswers(const std::vector<Ask>& asks,
                                                const std::vector<std::string>& options = {},
                                                const DemoUser& user = kSam) {
  bench::DemoServerProcess server(options);
  CURL* curl = curl_easy_init();
  std::string text;
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Accept: application/json");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  const std::string login = server.url() + "/vizaz/security/rest/auth/login?locale=en_US";
  curl_easy_setopt(curl, CURLOPT_URL, login.c_str());
  const std::string credentials =
      nlohmann::ordered_json{{"userName", user.name}, {"password", user.password}, {"orgaName", "demo-school"}}.dump();
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, credentials.c_str());
  curl_easy_perform(curl);
  std::vector<nlohmann::ordered_json> answers;
  for (const auto& ask : asks) {
    const std::string url = server.url() + ask.path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (ask.post.empty()) {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, ask.post.c_str());
    }
    text.clear();
    if (curl_easy_perform(curl) != CURLE_OK) throw std::runtime_error("cannot read " + ask.path);
    answers.push_back(nlohmann::ordered_json::parse(text));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answers;
}

/// The app list as the program asks for it.
std::string appListPath() {
  return std::string("/brenvold/api/v1/apps?locale=en&filter=") +
         brenvold::ApplicationDownloadHandler::applicationsFilterFor(nullptr);
}

/// The demo's answers that the rows are made of, read once.
struct DemoAnswers {
  nlohmann::ordered_json appList;
  nlohmann::ordered_json authorization;
  nlohmann::ordered_json settings;
  nlohmann::ordered_json workflows;
  nlohmann::ordered_json compliance;   ///< emma's tablet's violations
  nlohmann::ordered_json permissions;  ///< Timetable's in review
  nlohmann::ordered_json shares;       ///< the file-share configurations
  nlohmann::ordered_json search;       ///< every hit of the store's search
  nlohmann::ordered_json lessons;
  nlohmann::ordered_json students;         ///< the user group of the lesson's students
  nlohmann::ordered_json generatedApp;     ///< one of the apps the demo server generates
  nlohmann::ordered_json reviewerAppList;  ///< rick.reviewer's, with a reviewer's rights on every app
};

const DemoAnswers& demo() {
  static const DemoAnswers answers = [] {
    auto read = demoAnswers({{appListPath()},
                             {"/vizaz/system/security/currentAuthorization"},
                             {"/brenvold/api/v1/settings"},
                             {"/brenvold/api/v1/workflows"},
                             {"/brenvold/api/v1/devices/12000000-0000-4000-8000-000000000006/complianceViolations"},
                             {"/brenvold/api/v1/apps/0e000000-0000-4000-8000-000000000001/permissions/REVIEW"},
                             {"/brenvold/api/v1/authorizedDevice/filesConfigurations"},
                             {"/vizaz/external/rest/appstores/APPLE/search?term="},
                             {"/brenvold/api/v1/education/lessons"}});
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const auto& student : read[8]["results"].at(0)["students"].items()) values.push_back(student.key());
    const auto students =
        demoAnswers({{"/brenvold/api/v1/usergroup", nlohmann::ordered_json{{"values", values}}.dump()}});
    const auto generated = demoAnswers({{appListPath()}}, {"--generate-apps", "40"}).at(0);
    const auto reviewer = demoAnswers({{appListPath()}}, {}, kRick).at(0);
    return DemoAnswers{read[0],
                       read[1],
                       read[2],
                       read[3],
                       read[4],
                       read[5],
                       read[6],
                       read[7],
                       read[8],
                       students.at(0),
                       generated["results"].back(),
                       reviewer};
  }();
  return answers;
}

/// `json` with `"<list>"` in it replaced by `list` (the text of a hostile list).
std::string withList(const nlohmann::ordered_json& json, const std::string& list) {
  const std::string text = json.dump();
  const auto at = text.find("\"<list>\"");
  return text.substr(0, at) + list + text.substr(at + 8);
}

const nlohmann::ordered_json kMarker = "<list>";

/// `answer` with its marker replaced by `element(0),element(1),...` inside `brackets` ("[]" or
/// "{}"): `count` of them, or as many as keep the answer within `bytes`.
std::string filled(const nlohmann::ordered_json& answer, std::uint64_t bytes,
                   const std::function<std::string(std::size_t)>& element,
                   std::size_t count = std::numeric_limits<std::size_t>::max(), const char* brackets = "[]") {
  const std::string frame = withList(answer, brackets);
  std::string list(1, brackets[0]);
  list.reserve(std::min<std::uint64_t>(bytes, std::uint64_t{64} << 20));
  for (std::size_t i = 0; i < count; ++i) {
    std::string next = element(i);
    if (frame.size() + list.size() + next.size() + 1 > bytes) break;
    if (i) list += ',';
    list += next;
  }
  return withList(answer, list + brackets[1]);
}

/// `n` zero-padded to `width` digits.
std::string padded(std::size_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

/// Each "uuid" below `json` made unique to copy `copy`.
void freshUuids(nlohmann::ordered_json& json, const std::string& copy) {
  if (json.is_object()) {
    for (auto& [key, value] : json.items()) {
      if (key == "uuid" && value.is_string()) value = value.get<std::string>() + "-" + copy;
      freshUuids(value, copy);
    }
  } else if (json.is_array()) {
    for (auto& element : json) freshUuids(element, copy);
  }
}

/// The elements of `list` repeated to `count`, each copy's uuids made fresh; `none` is the error
/// where it holds none.
nlohmann::ordered_json repeatedTo(std::size_t count, const nlohmann::ordered_json& list, const char* none) {
  if (!list.is_array() || list.empty()) throw std::runtime_error(none);
  auto out = nlohmann::ordered_json::array();
  for (int copy = 0; out.size() < count; ++copy) {
    for (auto element : list) {
      if (out.size() == count) break;
      freshUuids(element, std::to_string(copy));
      out.push_back(std::move(element));
    }
  }
  return out;
}

/// The elements of `list` in turn, the `i`th's uuids made fresh (`unique`) or kept.
std::function<std::string(std::size_t)> cycled(const nlohmann::ordered_json& list, bool unique) {
  if (!list.is_array() || list.empty()) throw std::runtime_error("a demo list is empty");
  return [list, unique](std::size_t i) {
    auto element = list[i % list.size()];
    if (unique) freshUuids(element, std::to_string(i / list.size()));
    return element.dump();
  };
}

std::string sizeName(std::uint64_t bytes) {
  return bytes >= (std::uint64_t{1} << 20) ? std::to_string(bytes >> 20) + " MiB"
                                           : std::to_string(bytes >> 10) + " KiB";
}

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kRecordBytes = brenvoldkit::kRecordAnswer.answerBytes;
constexpr std::uint64_t kListBytes = brenvoldkit::kListAnswer.answerBytes;
constexpr std::uint64_t kErrorBytes = brenvoldkit::kRecordAnswer.errorBytes;

/// The nested shapes one level below the answers' top, each of 1 MiB and just within the bound of
/// its answer, inside the demo's own answers; and the largest real answers.
void addNestedRows(std::vector<Row>& out) {
  struct Shape {
    std::string name;
    nlohmann::ordered_json app;  ///< an app whose marker the list replaces
    std::string item;
  };
  const std::vector<Shape> shapes{
      {"app list, one app's versions [0,...]", {{"uuid", "h"}, {"type", "NATIVE"}, {"versions", kMarker}}, "0"},
      {"app list, one app's versions [{},...]", {{"uuid", "h"}, {"type", "NATIVE"}, {"versions", kMarker}}, "{}"},
      {"app list, one app's acl [{},...]", {{"uuid", "h"}, {"type", "NATIVE"}, {"acl", kMarker}}, "{}"},
      {"app list, one app's categories [0,...]", {{"uuid", "h"}, {"type", "NATIVE"}, {"categories", kMarker}}, "0"},
      // Each category object is read as one and makes no name.
      {"app list, one app's categories [{},...]", {{"uuid", "h"}, {"type", "NATIVE"}, {"categories", kMarker}}, "{}"},
      // Versions that each hold a 200-byte text: what each makes stays within its text's budget, so
      // only what a growing list copies decides.
      {"app list, one app's versions [{uuid},...]",
       {{"uuid", "h"}, {"type", "NATIVE"}, {"versions", kMarker}},
       R"({"uuid":")" + std::string(199, 'v') + R"("})"},
      {"app list, a version's screenshots [0,...]",
       {{"uuid", "h"}, {"type", "NATIVE"}, {"versions", {{{"uuid", "hv"}, {"screenshots", kMarker}}}}},
       "0"},
  };
  int file = 0;
  for (const auto& shape : shapes) {
    for (const std::uint64_t bytes : {kMiB, kListBytes}) {
      out.push_back(
          {shape.name + " " + sizeName(bytes), {kAppList}, bodyFile("nested-" + std::to_string(++file), [shape, bytes] {
             auto answer = demo().appList;
             answer["results"].insert(answer["results"].begin(), shape.app);
             const std::string frame = withList(answer, "[]");
             return withList(answer, repeated("", shape.item, bytes - frame.size(), ""));
           })});
    }
  }
  out.push_back({"authorization, roles [{},...] 2 MiB", {kCurrentAuthorization}, bodyFile("nested-roles", [] {
                   auto answer = demo().authorization;
                   answer["roles"] = kMarker;
                   const std::string frame = withList(answer, "[]");
                   return withList(answer,
                                   repeated("", "{}", brenvoldkit::kRecordAnswer.answerBytes - frame.size(), ""));
                 })});
  // The largest real answers: the demo's app list repeated to 32.5 MB with fresh uuids, the
  // server's 52,000 generated apps, one app with 300 versions, a user with 300 roles.
  out.push_back({"real: the demo's app list repeated to 32.5 MB", {kAppList}, bodyFile("real-repeated", [] {
                   auto answer = demo().appList;
                   answer["results"] = kMarker;
                   return filled(answer, 32'500'000, cycled(demo().appList["results"], true));
                 })});
  out.push_back({"real: 52,000 generated apps", {}, {}, {"--generate-apps", "52000"}});
  out.push_back({"real: one app with 300 versions", {kAppList}, bodyFile("real-versions", [] {
                   auto answer = demo().appList;
                   auto& app = answer["results"].at(0);
                   app["versions"] = repeatedTo(300, app["versions"], "the demo's first app has no versions");
                   return answer.dump();
                 })});
  out.push_back({"real: a user with 300 roles", {kCurrentAuthorization}, bodyFile("real-roles", [] {
                   auto answer = demo().authorization;
                   answer["roles"] = repeatedTo(300, answer["roles"], "sam.student has no roles");
                   return answer.dump();
                 })});
}

/// An active workflow of about `bytes` whose steps are `{"uuid":"0"},{"uuid":"1"},...`: every step
/// its own list, and each version in review joined to its step.
std::string workflowOfSteps(std::uint64_t bytes) {
  const nlohmann::ordered_json answer = {{"status", "OK"}, {"results", {{{"active", true}, {"steps", kMarker}}}}};
  return filled(answer, bytes, [](std::size_t n) { return R"({"uuid":")" + std::to_string(n) + "\"}"; });
}

/// `{"results":[...]}` of the demo's records in `file` (of its data folder) repeated with fresh
/// uuids to about `bytes`.
std::string recordsRepeated(const char* file, std::uint64_t bytes) {
  const auto records = nlohmann::ordered_json::parse(std::ifstream(fs::path(BRENVOLD_DEMO_DATA_DIR) / file));
  const nlohmann::ordered_json answer = {{"status", "OK"}, {"results", kMarker}};
  return filled(answer, bytes, cycled(records, true));
}

const char* const kUserGroup = "POST /brenvold/api/v1/usergroup";
const char* const kLessons = "GET /brenvold/api/v1/education/lessons";
const char* const kPermissions = "GET /brenvold/api/v1/apps/[^/]+/permissions/.*";
const char* const kShares = "GET /brenvold/api/v1/authorizedDevice/filesConfigurations";

/// The file-share configurations with the first's shares `share(0),share(1),...`, within `bytes`
/// or `count` of them.
std::string sharesOf(std::uint64_t bytes, std::size_t count, const std::function<std::string(std::size_t)>& share) {
  auto answer = demo().shares;
  answer["results"].at(0)["shares"] = kMarker;
  return filled(answer, bytes, share, count);
}

/// The demo's share of `protocol` (the one with an account), its path made the `n`th's own.
std::string shareOf(const std::string& protocol, std::size_t n) {
  for (auto share : demo().shares["results"].at(0)["shares"]) {
    if (share.value("protocol", "") != protocol || !share.contains("username")) continue;
    share["path"] = share["path"].get<std::string>() + "-" + std::to_string(n);
    return share.dump();
  }
  throw std::runtime_error("the demo has no " + protocol + " share with an account");
}

/// The answer of as many WebDAV shares as `bytes` hold.
std::function<std::string()> webdavShares(std::uint64_t bytes) {
  return bodyFile("count-webdav-" + sizeName(bytes), [bytes] {
    return sharesOf(bytes, std::numeric_limits<std::size_t>::max(), [](std::size_t n) { return shareOf("WEBDAV", n); });
  });
}

/// `answer` with its "results" replaced by a list within `bytes`.
std::string resultsOf(const nlohmann::ordered_json& answer, std::uint64_t bytes,
                      const std::function<std::string(std::size_t)>& element) {
  auto framed = answer;
  framed["results"] = kMarker;
  return filled(framed, bytes, element);
}

std::function<std::string(std::size_t)> same(std::string item) {
  return [item = std::move(item)](std::size_t) { return item; };
}

/// Issue 113's near-misses: a parent's data held by each child (a lesson profile's owner), a screen
/// that copies what it shows (a course's tile, the FAQ and contact pages), and long lists and maps
/// inside one record (a lesson's licences and device problems, a push registration's attributes).
void addNearMissRows(std::vector<Row>& out) {
  const char* const templates = "GET /brenvold/api/v1/education/lesson/templates";
  const std::string tara = "0b000000-0000-4000-8000-000000000003";
  // 200 of the demo's profiles, each of its own uuid and all of tara's; her name 1 MB long in the
  // owners' lookup (which the classroom's student lookup gets as well: it then finds no student).
  out.push_back({"113.7 teacher: 200 lesson profiles of one owner named 1 MB",
                 {templates},
                 bodyFile("near-profiles",
                          [tara] {
                            auto list = nlohmann::ordered_json::parse(
                                std::ifstream(fs::path(BRENVOLD_DEMO_DATA_DIR) / "lessonTemplates.json"));
                            for (auto& profile : list) profile["ownerUuid"] = tara;
                            nlohmann::ordered_json answer = {{"status", "OK"}, {"results", kMarker}};
                            return filled(answer, kListBytes, cycled(list, true), 200);
                          }),
                 {},
                 Flow::teacherProfiles,
                 false,
                 false,
                 {{kUserGroup, bodyFile("near-owner", [tara] {
                     const nlohmann::ordered_json answer = {
                         {"status", "OK"}, {"results", {{{"uuid", tara}, {"name", std::string(kMiB, 'T')}}}}};
                     return answer.dump();
                   })}}});
  out.push_back({"113.7 teacher: a course with 3.7 million studentUsers 32 MiB",
                 {"GET /brenvold/api/v1/education/users/.*/courses"},
                 bodyFile("near-course-students",
                          [] {
                            auto courses = nlohmann::ordered_json::parse(
                                std::ifstream(fs::path(BRENVOLD_DEMO_DATA_DIR) / "courses.json"));
                            courses.at(0)["details"]["studentUsers"] = kMarker;
                            const nlohmann::ordered_json answer = {{"status", "OK"}, {"results", courses}};
                            return filled(answer, kListBytes,
                                          [](std::size_t n) { return "\"" + padded(n % 1'000'000, 6) + "\""; });
                          }),
                 {},
                 Flow::teacherExit});
  out.push_back({"113.7 lesson, a device's lessonDeviceProblems 32 MiB",
                 {kLessons},
                 bodyFile("near-device-problems",
                          [] {
                            auto answer = demo().lessons;
                            auto& students = answer["results"].at(0)["studentInformation"];
                            students.begin().value()["studentDevices"].at(0)["lessonDeviceProblems"] = kMarker;
                            return filled(answer, kListBytes, same("\"MISSING_APPS\""));
                          }),
                 {},
                 Flow::teacherClassroom});
  // The contact page's text: the demo's sentence repeated to the bound of a record's answer.
  out.push_back({"113.7 older settings, support text 2 MiB",
                 {"GET /brenvold/api/v1/settings"},
                 bodyFile("near-support",
                          [] {
                            auto answer = demo().settings;
                            auto& support = answer["results"].at(0)["support"];
                            const std::string sentence = support["text"]["en_US"].get<std::string>() + " ";
                            support["text"]["en_US"] = "<text>";
                            const std::string frame = answer.dump();
                            std::string text;
                            while (frame.size() + text.size() + sentence.size() < kRecordBytes) text += sentence;
                            const auto at = frame.find("<text>");
                            return frame.substr(0, at) + text + frame.substr(at + 6);
                          }),
                 {},
                 Flow::studentContact});
  // The FAQ page of one answer of punctuation, which the page's address carries as three bytes each.
  out.push_back({"113.7 older settings, FAQ of one answer of dots 2 MiB",
                 {"GET /brenvold/api/v1/settings"},
                 bodyFile("near-faq-dots",
                          [] {
                            auto answer = demo().settings;
                            answer["results"].at(0)["support"]["faq"].at(0)["answer"]["en_US"] = "<text>";
                            const std::string frame = answer.dump();
                            const auto at = frame.find("<text>");
                            return frame.substr(0, at) + std::string(kRecordBytes - frame.size(), '.') +
                                   frame.substr(at + 6);
                          }),
                 {},
                 Flow::studentFaq});
  out.push_back({"113.7 push device, attributes of an app each 2 MiB",
                 {"POST /brenvold/api/v1/push/devices"},
                 bodyFile("near-push-attributes", [] {
                   // The older envelope the program reads this answer in.
                   const nlohmann::ordered_json answer = {{"total", 1},
                                                          {"status", "OK"},
                                                          {"message", ""},
                                                          {"results", {{{"uuid", "p-1"}, {"attributes", kMarker}}}}};
                   return filled(
                       answer, kRecordBytes, [](std::size_t n) { return "\"" + padded(n, 7) + R"(":"v")"; },
                       std::numeric_limits<std::size_t>::max(), "{}");
                 })});
}

/// Issue 113's shapes: one app whose released versions and versions in review come in equal numbers
/// (each released version links to the others), and a version's name of keys in descending order.
void addIssue113Rows(std::vector<Row>& out) {
  const auto appAnswer = [](const nlohmann::ordered_json& app) {
    auto answer = demo().appList;
    answer["results"].insert(answer["results"].begin(), app);
    return answer;
  };
  // rick.reviewer's list with an app of all his rights on Timetable at its head, whose versions are
  // padded with spaces to 61 bytes each, as the outside check's were.
  for (const std::uint64_t bytes : {std::uint64_t{256} << 10, kMiB, std::uint64_t{8} << 20}) {
    const std::string size = sizeName(bytes);
    out.push_back(
        {"113.1 reviewer: one app, released and review versions alike " + size,
         {kAppList},
         bodyFile("links-" + size,
                  [bytes] {
                    auto answer = demo().reviewerAppList;
                    const auto operations = answer["results"].at(0)["allowedAppOperations"];
                    const nlohmann::ordered_json app = {
                        {"uuid", "h"}, {"type", "NATIVE"}, {"allowedAppOperations", operations}, {"versions", kMarker}};
                    answer["results"].insert(answer["results"].begin(), app);
                    return filled(answer, bytes, [](std::size_t n) {
                      const std::string version =
                          n % 2 ? R"({"releaseStatus":"REVIEW")" : R"({"releaseStatus":"RELEASE")";
                      return version + std::string(60 - version.size(), ' ') + "}";
                    });
                  }),
         {},
         Flow::reviewerApprove});
  }
  // A real organisation's compact list: 20,000 apps of one released version each (some 3 MB), with
  // sam.student's rights on the demo's apps (without them the store has no app for him), whose lists
  // are built within the answer's count.
  out.push_back({"113.1 app list, 20,000 apps of one released version", {kAppList}, bodyFile("apps-20000", [] {
                   auto answer = demo().appList;
                   const std::string operations = answer["results"].at(0)["allowedAppOperations"].dump();
                   answer["results"] = kMarker;
                   return filled(
                       answer, kListBytes,
                       [&operations](std::size_t n) {
                         const std::string id = padded(n, 12);
                         return R"({"uuid":"a0000000-0000-4000-8000-)" + id +
                                R"(","type":"NATIVE","allowedAppOperations":)" + operations +
                                R"(,"versions":[{"uuid":"b0000000-0000-4000-8000-)" + id +
                                R"(","releaseStatus":"RELEASE","versionName":"1.0"}]})";
                       },
                       20000);
                 })});
  // The filing of many versions into many categories: one app of 1.2 million categories and 30,000
  // versions.
  out.push_back(
      {"113.3 app list, 1.2 million categories x 30,000 versions", {kAppList}, bodyFile("categories-versions", [] {
         auto answer = demo().appList;
         nlohmann::ordered_json versions = nlohmann::ordered_json::array();
         for (int n = 0; n < 30000; ++n) versions.push_back({{"releaseStatus", "RELEASE"}});
         const nlohmann::ordered_json app = {
             {"uuid", "h"}, {"type", "NATIVE"}, {"categories", kMarker}, {"versions", versions}};
         answer["results"].insert(answer["results"].begin(), app);
         return filled(
             answer, kListBytes, [](std::size_t n) { return R"({"name":"c)" + padded(n, 7) + "\"}"; }, 1200000);
       })});
  // A released app whose name is most of the largest answer: each screen that shows it writes it.
  out.push_back(
      {"113.2 app list, a released app named " + sizeName(kListBytes), {kAppList}, bodyFile("long-name", [appAnswer] {
         const auto answer = appAnswer({{"uuid", "h"},
                                        {"type", "NATIVE"},
                                        {"defaultName", kMarker},
                                        {"versions", {{{"releaseStatus", "RELEASE"}, {"versionName", "1"}}}}});
         const std::string frame = withList(answer, "\"\"");
         return withList(answer, "\"" + std::string(kListBytes - frame.size(), 'N') + "\"");
       })});
  // An app of 5,000 categories of 10 characters and 500 empty versions, 111,554 bytes: read before
  // the count at its size.
  out.push_back({"113.4 app list, one app of 5,000 categories and 500 {} versions",
                 {kAppList},
                 bodyFile("categories-5000", [appAnswer] {
                   auto categories = nlohmann::ordered_json::array();
                   for (int n = 0; n < 5000; ++n) categories.push_back({{"name", "c" + padded(n, 9)}});
                   auto versions = nlohmann::ordered_json::array();
                   for (int n = 0; n < 500; ++n) versions.push_back(nlohmann::ordered_json::object());
                   return appAnswer(
                              {{"uuid", "h"}, {"type", "NATIVE"}, {"categories", categories}, {"versions", versions}})
                       .dump();
                 })});
  // The tree's road: an answer read whole as a tree, of empty lists beside what it carries.
  out.push_back({"113.5 authorization, {\"zz\":[[],[],...]} 2 MiB", {kCurrentAuthorization}, bodyFile("tree-lists", [] {
                   auto answer = demo().authorization;
                   answer["zz"] = kMarker;
                   return filled(answer, 2 * kMiB, [](std::size_t) { return std::string("[]"); });
                 })});
  for (const std::uint64_t bytes : {kMiB, kListBytes}) {
    const std::string size = sizeName(bytes);
    out.push_back(
        {"113.6 a version's name of keys in descending order " + size,
         {kAppList},
         bodyFile("descending-keys-" + size, [appAnswer, bytes] {
           const auto answer =
               appAnswer({{"uuid", "h"},
                          {"type", "NATIVE"},
                          {"versions", {{{"releaseStatus", "RELEASE"}, {"versionName", "1"}, {"name", kMarker}}}}});
           const std::size_t count = bytes / 14;  // "k0000000":"",
           return filled(
               answer, bytes, [count](std::size_t n) { return "\"k" + padded(count - n, 7) + "\":\"\""; }, count, "{}");
         })});
  }
}

/// Issue 96's shapes: what one answer makes beyond what is counted (96.2), and the compact app lists
/// of a real organisation (96.3).
void addCountRows(std::vector<Row>& out) {
  // The app's fields beside many versions: a uuid of most of the answer, 15,281 categories, an acl
  // of strings; inserted at the head of the demo's list.
  const auto appAnswer = [](const nlohmann::ordered_json& app) {
    auto answer = demo().appList;
    answer["results"].insert(answer["results"].begin(), app);
    return answer;
  };
  const auto emptyObjects = [](std::size_t count) {
    auto versions = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < count; ++i) versions.push_back(nlohmann::ordered_json::object());
    return versions;
  };
  out.push_back(
      {"96.2 app list, one app with a long uuid and 2,546 versions [{},...] 1 MiB",
       {kAppList},
       bodyFile("count-long-uuid", [appAnswer, emptyObjects] {
         const auto answer = appAnswer({{"uuid", kMarker}, {"type", "NATIVE"}, {"versions", emptyObjects(2546)}});
         const std::string frame = withList(answer, "\"\"");
         return withList(answer, "\"" + std::string(kMiB - frame.size(), 'u') + "\"");
       })});
  // Each element as wide as makes the issue's count fill the answer.
  const auto widthFor = [](const nlohmann::ordered_json& answer, std::uint64_t bytes, std::size_t count) {
    return (bytes - withList(answer, "[]").size()) / count - 1;
  };
  out.push_back(
      {"96.2 app list, 15,281 categories x 1,273 versions 1 MiB",
       {kAppList},
       bodyFile("count-categories", [appAnswer, emptyObjects, widthFor] {
         const auto answer =
             appAnswer({{"uuid", "h"}, {"type", "NATIVE"}, {"categories", kMarker}, {"versions", emptyObjects(1273)}});
         const std::size_t digits = widthFor(answer, kMiB, 15281) - std::string(R"({"name":""})").size();
         return filled(
             answer, kMiB, [digits](std::size_t n) { return R"({"name":")" + padded(n, digits) + "\"}"; }, 15281);
       })});
  for (const std::uint64_t scale : {1, 4}) {
    const std::size_t strings = 14272 * scale;
    const std::size_t versions = 107 * scale;
    const std::uint64_t bytes = (std::uint64_t{256} << 10) * scale;
    out.push_back(
        {"96.2 app list, an acl of " + std::to_string(strings) + " strings x " + std::to_string(versions) +
             " versions " + sizeName(bytes),
         {kAppList},
         bodyFile("count-acl-" + std::to_string(scale), [appAnswer, emptyObjects, widthFor, strings, versions, bytes] {
           const auto answer = appAnswer({{"uuid", "h"},
                                          {"type", "NATIVE"},
                                          {"acl", {{"RELEASE", kMarker}}},
                                          {"versions", emptyObjects(versions)}});
           const std::size_t digits = widthFor(answer, bytes, strings) - 7;  // "…:READ"
           return filled(
               answer, bytes, [digits](std::size_t n) { return "\"" + padded(n, digits) + ":READ\""; }, strings);
         })});
  }
  for (const std::uint64_t bytes : {kMiB, kListBytes}) {
    const std::string size = sizeName(bytes);
    out.push_back(
        {"96.2 compliance violations [{},...] " + size,
         {"GET /brenvold/api/v1/devices/[^/]+/complianceViolations"},
         bodyFile("count-compliance-" + size, [bytes] { return resultsOf(demo().compliance, bytes, same("{}")); }),
         {},
         Flow::employeeCompliance});
    out.push_back(
        {"96.2 review permissions [{},...] " + size,
         {kPermissions},
         bodyFile("count-permissions-" + size, [bytes] { return resultsOf(demo().permissions, bytes, same("{}")); }),
         {},
         Flow::reviewerApprove});
    out.push_back(
        {"96.2 file shares, WebDAV shares " + size, {kShares}, webdavShares(bytes), {}, Flow::employeeShares});
  }
  out.push_back({"96.2 push devices {\"results\":[{},...]} 2 MiB",
                 {"POST /brenvold/api/v1/push/devices"},
                 bodyFile("count-push-results", [] { return repeated(R"({"results":)", "{}", kRecordBytes, "}"); })});
  out.push_back({"96.2 push devices {\"x\":[{},...]} 2 MiB",
                 {"POST /brenvold/api/v1/push/devices"},
                 bodyFile("count-push-member", [] { return repeated(R"({"x":)", "{}", kRecordBytes, "}"); })});
  // Realistic small elements: the demo's own, as they are (the workflow's steps all of one uuid).
  out.push_back({"96.2 older settings, FAQ of the demo's entries 2 MiB",
                 {"GET /brenvold/api/v1/settings"},
                 bodyFile("count-faq",
                          [] {
                            auto answer = demo().settings;
                            auto& support = answer["results"].at(0)["support"];
                            const auto faq = support["faq"];
                            support["faq"] = kMarker;
                            return filled(answer, kRecordBytes, cycled(faq, false));
                          }),
                 {},
                 Flow::studentFaq});
  for (const std::uint64_t bytes : {kRecordBytes, kListBytes}) {
    const std::string size = sizeName(bytes);
    out.push_back(
        {"96.2 user group, the demo's students repeated " + size,
         {kUserGroup},
         bodyFile("count-students-" + size,
                  [bytes] { return resultsOf(demo().students, bytes, cycled(demo().students["results"], false)); }),
         {},
         Flow::teacherExit});
  }
  out.push_back(
      {"96.2 workflow steps of one uuid, the demo's first step 2 MiB", {kWorkflows}, bodyFile("count-steps", [] {
         auto answer = demo().workflows;
         auto& workflow = answer["results"].at(0);
         const auto step = workflow["steps"].at(0).dump();
         workflow["steps"] = kMarker;
         return filled(answer, kRecordBytes, same(step));
       })});
  // Apps shaped like the demo server's generated ones, each with 10 versions of about 176 bytes
  // (without description, keywords, changelog or screenshots), or of uuid, release state and name.
  for (const bool lean : {false, true}) {
    for (const std::uint64_t bytes : {kMiB, kListBytes}) {
      const std::string size = sizeName(bytes);
      out.push_back({std::string("96.3 compact app list, ") +
                         (lean ? "versions of uuid, releaseStatus, versionName " : "generated apps of 10 versions ") +
                         size,
                     {kAppList},
                     bodyFile(std::string("compact-") + (lean ? "lean-" : "") + size, [lean, bytes] {
                       auto app = demo().generatedApp;
                       auto version = app["versions"].at(0);
                       for (const char* key : {"description", "keywords", "changelog", "screenshots"})
                         version.erase(key);
                       if (lean) {
                         version = {{"uuid", version["uuid"]},
                                    {"releaseStatus", version["releaseStatus"]},
                                    {"versionName", version["versionName"]}};
                       }
                       app["versions"] = nlohmann::ordered_json::array();
                       for (int n = 0; n < 10; ++n) {
                         auto copy = version;
                         copy["uuid"] = copy["uuid"].get<std::string>() + "-" + std::to_string(n);
                         copy["versionName"] = "1." + std::to_string(n);
                         if (copy.contains("versionCode")) copy["versionCode"] = n + 1;
                         app["versions"].push_back(std::move(copy));
                       }
                       // Each app its own, named as the demo server names the apps it generates.
                       return resultsOf(demo().appList, bytes, [app](std::size_t n) {
                         auto copy = app;
                         freshUuids(copy, std::to_string(n));
                         const std::string name = "Generated App " + std::to_string(n);
                         copy["defaultName"] = name;
                         copy["internalName"] = "com.example.generated" + std::to_string(n);
                         for (auto& version : copy["versions"]) {
                           if (version.contains("name")) version["name"] = name;
                         }
                         return copy.dump();
                       });
                     })});
    }
  }
}

/// Issue 97's shapes: joins of two lists (97.1), lists that screens copy or read twice (97.2), a
/// check for each share (97.3).
void addJoinRows(std::vector<Row>& out) {
  for (const std::uint64_t mib : {1, 2}) {
    out.push_back({"97.1 workflow steps [{uuid},...] " + std::to_string(mib) + " MiB",
                   {kWorkflows},
                   bodyFile("workflow-" + std::to_string(mib), [mib] { return workflowOfSteps(mib << 20); })});
  }
  for (const std::uint64_t bytes : {kMiB, kListBytes}) {
    const std::string size = sizeName(bytes);
    out.push_back({"97.1 review permissions, unique groups " + size,
                   {kPermissions},
                   bodyFile("join-permissions-" + size,
                            [bytes] {
                              return resultsOf(demo().permissions, bytes, [](std::size_t n) {
                                return R"({"userGroupInfo":{"uuid":")" + std::to_string(n) + R"(","name":"g"}})";
                              });
                            }),
                   {},
                   Flow::reviewerApprove});
  }
  out.push_back({"97.2 teacher: courses repeated to 32 MiB",
                 {"GET /brenvold/api/v1/education/users/.*/courses"},
                 bodyFile("teacher-courses", [] { return recordsRepeated("courses.json", kListBytes); }),
                 {},
                 Flow::teacherExit});
  out.push_back({"97.2 teacher: lesson templates repeated to 32 MiB",
                 {"GET /brenvold/api/v1/education/lesson/templates"},
                 bodyFile("teacher-templates", [] { return recordsRepeated("lessonTemplates.json", kListBytes); }),
                 {},
                 Flow::teacherExit});
  // The store's hits, each the demo's with an id of its own.
  const auto hit = [](std::size_t n) {
    const auto& hits = demo().search["results"];
    auto one = hits.at(n % hits.size());
    one["id"] = std::to_string(8'000'000 + n);
    return one.dump();
  };
  for (const std::uint64_t bytes : {kMiB, kListBytes}) {
    const std::string size = sizeName(bytes);
    out.push_back({"97.2 store search, the demo's hits " + size,
                   {"GET /vizaz/external/rest/appstores/APPLE/search"},
                   bodyFile("join-search-" + size, [hit, bytes] { return resultsOf(demo().search, bytes, hit); }),
                   {},
                   Flow::employeeSearch});
  }
  out.push_back(
      {"97.2 user group, unique students 32 MiB",
       {kUserGroup},
       bodyFile("join-students",
                [] { return resultsOf(demo().students, kListBytes, cycled(demo().students["results"], true)); }),
       {},
       Flow::teacherExit});
  // The lesson in preparation with a map of many keys: its students, or its missing licences.
  const auto lessonWith = [](const char* member, const std::function<std::string(std::size_t)>& entry) {
    auto answer = demo().lessons;
    answer["results"].at(0)[member] = kMarker;
    return filled(answer, kListBytes, entry, std::numeric_limits<std::size_t>::max(), "{}");
  };
  out.push_back({"97.2 lesson, students of unique uuids 32 MiB",
                 {kLessons},
                 bodyFile("join-lesson-students",
                          [lessonWith] {
                            return lessonWith("students", [](std::size_t n) {
                              return "\"0b000000-0000-4000-8000-" + padded(n, 12) + R"(":"INACTIVE")";
                            });
                          }),
                 {},
                 Flow::teacherExit});
  out.push_back({"97.2 lesson, missingLicenses of unique keys 32 MiB",
                 {kLessons},
                 bodyFile("join-lesson-licenses",
                          [lessonWith] {
                            return lessonWith("missingLicenses",
                                              [](std::size_t n) { return "\"" + std::to_string(n) + "\":1"; });
                          }),
                 {},
                 // Up to the classroom that shows the lesson: its Exit deletes the lesson, and the
                 // teacher's screen then asks for her running lesson again, which this fixed answer
                 // still names, so the classroom opens once more (a server answers without it).
                 Flow::teacherClassroom});
  const auto smbShares = [](std::size_t count) {
    return bodyFile("join-smb-" + std::to_string(count), [count] {
      return sharesOf(std::uint64_t{64} << 20, count, [](std::size_t n) { return shareOf("SMB", n); });
    });
  };
  for (const std::size_t count : {149, 2404}) {
    out.push_back({"97.3 file shares, " + std::to_string(count) + " SMB shares",
                   {kShares},
                   smbShares(count),
                   {},
                   Flow::employeeShares});
  }
  // The list the first login stored, matched with the server's at the tablet's next start.
  out.push_back({"97.3 file shares, 2404 SMB shares, the next start",
                 {kShares},
                 smbShares(2404),
                 {},
                 Flow::employeeShares,
                 true});
  // The same with the largest list a server's answer may hold, which the settings file keeps.
  out.push_back({"96.2 file shares, WebDAV shares " + sizeName(kListBytes) + ", the next start",
                 {kShares},
                 webdavShares(kListBytes),
                 {},
                 Flow::employeeShares,
                 true});
  // One small share repeated to the largest answer; the next start gets the demo's three shares and
  // reads the list the first login stored.
  for (const bool next : {false, true}) {
    out.push_back({"113.3 file shares, one small SMB share repeated " + sizeName(kListBytes) +
                       (next ? ", the next start with the demo's shares" : ""),
                   {kShares},
                   bodyFile("small-smb-shares",
                            [] {
                              return sharesOf(kListBytes, std::numeric_limits<std::size_t>::max(), [](std::size_t) {
                                return std::string(R"({"protocol":"SMB","path":"smb://a/b","useSingleSignOn":false})");
                              });
                            }),
                   {},
                   Flow::employeeShares,
                   next,
                   next});
  }
}

/// One step of a run: a command, then the texts awaited after it: one of `shown` lets the run go on
/// (after the last step, the screen that shows the answer is drawn), one of `failed` ends it there.
/// Marks a text awaited in the program's log rather than on its screen: where a screen shows a
/// refused answer as the Parts have it, without a word, the log still says it was refused.
const std::string kLogMark = "log: ";

struct Step {
  std::string command;
  std::vector<std::string> shown;
  std::vector<std::string> failed{"failed", "Failed"};
};

struct FlowSteps {
  std::string user;
  std::string password;
  bool tablet = false;
  bool enrolled = false;    ///< the enrolment lookup binds the demo's unbound tablet to the user
  std::vector<Step> after;  ///< the steps after the login's password
  std::vector<std::string> landing{"CollectionView #apps"};  ///< what the login shows first
  std::vector<std::string> landingFailed{"\"Shares\"", "failed", "Failed"};
};

const char* flowName(Flow flow) {
  switch (flow) {
    case Flow::studentLogin:
      return "sam.student login";
    case Flow::studentFaq:
      return "sam.student FAQ";
    case Flow::studentContact:
      return "sam.student Contact";
    case Flow::teacherClassroom:
      return "tara.teacher classroom";
    case Flow::teacherExit:
      return "tara.teacher exit";
    case Flow::teacherProfiles:
      return "tara.teacher lesson profiles";
    case Flow::employeeCompliance:
      return "emma.employee compliance";
    case Flow::employeeShares:
      return "emma.employee shares";
    case Flow::employeeSearch:
      return "emma.employee store search";
    case Flow::reviewerApprove:
      return "rick.reviewer approve form";
  }
  return "";
}

FlowSteps stepsOf(Flow flow) {
  switch (flow) {
    case Flow::studentLogin:
      return {"sam.student", "demo-sam-2024"};
    case Flow::studentFaq:
      return {
          "sam.student", "demo-sam-2024", false, false, {{"menu", {"\"FAQ\""}}, {"tap FAQ", {"How do I get an app?"}}}};
    case Flow::studentContact:
      return {"sam.student",
              "demo-sam-2024",
              false,
              false,
              {{"menu", {"\"Contact\""}}, {"tap Contact", {"it@demo-school.example"}}}};
    case Flow::teacherClassroom:
      return {"tara.teacher", "demo-tara-2024", true, false, {}, {"Start lesson"}, {"failed", "Failed"}};
    case Flow::teacherProfiles:
      return {"tara.teacher",   "demo-tara-2024",    true, false, {{"tap Exit", {"Maths practice"}}},
              {"Start lesson"}, {"failed", "Failed"}};
    case Flow::teacherExit:
      return {"tara.teacher",   "demo-tara-2024",    true, false, {{"tap Exit", {"Prepare lesson"}}},
              {"Start lesson"}, {"failed", "Failed"}};
    case Flow::employeeCompliance:
      return {
          "emma.employee",
          "demo-emma-2024",
          true,
          true,
          {{"menu", {"\"Compliance\""}},
           {"tap Compliance", {"Label \"Not compliant\"", "Label \"Compliant\""}, {"Connection failed", "failed"}}}};
    case Flow::employeeShares:
      return {"emma.employee",
              "demo-emma-2024",
              true,
              true,
              {{"menu", {"\"Shares\""}}, {"tap Shares", {"\"Managed Share\""}}}};
    case Flow::employeeSearch:
      return {"emma.employee",
              "demo-emma-2024",
              true,
              true,
              {{"menu", {"\"Request\""}},
               {"tap Request", {"placeholder=\"Search\""}},
               {"type Search Atlas\\n", {"Label #appName"}, {"failed", "Failed", "Alert"}}}};
    case Flow::reviewerApprove:
      return {"rick.reviewer",
              "demo-rick-2024",
              false,
              false,
              {{"tap REVIEW", {"#appName \"Timetable\""}},
               {"tap Timetable #1", {"#secondaryAction \"Approve\""}},
               {"tap Approve", {"\"Approve Timetable\""}},
               // A refused permissions answer leaves the form without its permissions, as a failed load does
               // (the form asks for them as it opens).
               {"tap PERMISSIONS",
                {"Who can see the version after the move"},
                {"failed", "Failed", "Alert", kLogMark + "The answer was refused"}}}};
  }
  return {};
}

std::vector<Row> rows() {
  const std::vector<std::pair<std::string, std::string>> shapes{{"objects", "{}"}, {"zeros", "0"}, {"texts", "\"a\""}};
  constexpr std::uint64_t k60MB = 60'000'000;
  std::vector<Row> out{{"plain", {}, {}}};
  for (const auto flow :
       {Flow::studentFaq, Flow::studentContact, Flow::teacherClassroom, Flow::teacherProfiles, Flow::teacherExit,
        Flow::employeeCompliance, Flow::employeeShares, Flow::employeeSearch, Flow::reviewerApprove}) {
    out.push_back({std::string("plain: ") + flowName(flow), {}, {}, {}, flow});
  }
  for (const auto& [shape, item] : shapes) {
    const auto file = bodyFile(shape + "-60MB", [item] { return repeated("", item, k60MB, ""); });
    out.push_back({"authorization 60 MB " + shape, {kCurrentAuthorization}, file});
    out.push_back({"login settings 404 60 MB " + shape, {kLoginSettings}, file});
    out.push_back({"app list 60 MB " + shape, {kAppList}, file});
  }
  out.push_back({"seven answers 60 MB objects", kLoginAnswers,
                 bodyFile("objects-60MB", [] { return repeated("", "{}", k60MB, ""); })});
  for (const auto& [shape, item] : shapes) {
    out.push_back({"authorization at bound " + shape, {kCurrentAuthorization}, bodyFile(shape + "-record", [item] {
                     return repeated("", item, kRecordBytes, "");
                   })});
    out.push_back(
        {"authorization at bound {\"x\":" + shape + "}",
         {kCurrentAuthorization},
         bodyFile(shape + "-record-member", [item] { return repeated(R"({"x":)", item, kRecordBytes, "}"); })});
    out.push_back({"login settings 404 at bound " + shape, {kLoginSettings}, bodyFile(shape + "-error", [item] {
                     return repeated("", item, kErrorBytes, "");
                   })});
    out.push_back(
        {"app list at bound {\"results\":" + shape + "}", {kAppList}, bodyFile(shape + "-list-results", [item] {
           return repeated(R"({"results":)", item, kListBytes, "}");
         })});
  }
  addNestedRows(out);
  addCountRows(out);
  addJoinRows(out);
  addIssue113Rows(out);
  addNearMissRows(out);
  return out;
}

/// One run's figures.
struct Figures {
  double cpu = 0;
  double peakMb = 0;
  double afterMb = 0;
  std::string end;  ///< "shown", the failure told, "no end" within the deadline, or "killed"
};

/// A program whose resident size passes this is killed (and its run marked so).
constexpr double kKillMb = 2500;

std::map<std::string, std::vector<Figures>>& results() {
  static std::map<std::string, std::vector<Figures>> all;
  return all;
}

/// Reads the program's CPU seconds and its peak and current resident size from /proc.
Figures readProc(pid_t pid) {
  Figures figures;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::vector<std::string> fields;
  std::size_t at = text.rfind(')') + 2;
  while (at < text.size()) {
    auto end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  // Its own threads' and those of the children it waited for (the share checks).
  figures.cpu =
      (std::stod(fields.at(11)) + std::stod(fields.at(12)) + std::stod(fields.at(13)) + std::stod(fields.at(14))) /
      tick;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    const auto kb = [&] { return std::stod(line.substr(line.find(':') + 1)) / 1024.0; };
    if (line.rfind("VmHWM:", 0) == 0) figures.peakMb = kb();
    if (line.rfind("VmRSS:", 0) == 0) figures.afterMb = kb();
  }
  return figures;
}

/// The program fed through a pipe; its output gathered as it comes.
class Program {
 public:
  Program(const std::string& binary, const std::string& server, const fs::path& home, bool tablet)
      : log_(home / "brenvold.log") {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> arguments{binary, "--server", server, "--data-home", home.string()};
    if (tablet) arguments.insert(arguments.end(), {"--device", "tablet"});
    pid_ = bench::spawn(arguments, in[0], out[1], {"BRENVOLD_KEYCHAIN=memory", "TERM=dumb"}, out[1]);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (pid_ < 0) throw std::runtime_error("cannot start " + binary);
  }
  ~Program() {
    close(input_);
    close(output_);
    if (pid_ > 0) {  // not yet waited for (-1 would name every process)
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  void type(const std::string& line) {
    mark_ = text_.size();
    std::error_code error;
    const auto logged = fs::file_size(log_, error);
    logMarkBefore_ = logMark_;
    logMark_ = error ? 0 : static_cast<std::size_t>(logged);
    const std::string bytes = line + "\n";
    if (write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("the program took no input");
    }
  }
  /// Waits until one of `texts` shows after the last command (one of kLogMark's stands in the log
  /// since the command before: what a screen shows may have been loaded as the step before opened it);
  /// which, or -1 at `end` (or when the program's output ends), or -2 when the program's resident
  /// size passes kKillMb.
  int waitFor(const std::vector<std::string>& texts, Clock::time_point end) {
    for (;;) {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].starts_with(kLogMark)) {
          std::ifstream file(log_);
          const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
          if (log.find(texts[i].substr(kLogMark.size()), logMarkBefore_) != std::string::npos)
            return static_cast<int>(i);
        } else if (text_.find(texts[i], mark_) != std::string::npos) {
          return static_cast<int>(i);
        }
      }
      if (readProc(pid_).afterMb > kKillMb) return -2;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return -1;
      pollfd fd{output_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(std::min<long long>(left, 100))) > 0) {
        char buffer[65536];
        const ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0) return -1;
        text_.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  /// Quits, or is killed when it has not ended within 10 s.
  void quit() {
    type("quit");
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

 private:
  fs::path log_;
  std::size_t logMark_ = 0;        ///< the log's length at the last command
  std::size_t logMarkBefore_ = 0;  ///< and at the command before
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string text_;
  std::size_t mark_ = 0;
};

/// How long one run may take before it is ended as "no end" (BRENVOLD_HOSTILE_DEADLINE, seconds).
std::chrono::seconds deadline() {
  const char* text = std::getenv("BRENVOLD_HOSTILE_DEADLINE");
  return std::chrono::seconds(text ? std::atoi(text) : 120);
}

/// The demo's data with its unbound tablet bound to emma.employee, as her first login leaves the
/// server: a fresh server of it takes the tablet's key at the next start.
fs::path boundTabletData() {
  static const fs::path folder = [] {
    auto path = bodiesFolder() / "bound-tablet-data";
    fs::copy(BRENVOLD_DEMO_DATA_DIR, path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto devices = nlohmann::ordered_json::parse(std::ifstream(path / "devices.json"));
    for (auto& entry : devices) {
      auto& device = entry["device"];
      if (device.value("uuid", "") != "12000000-0000-4000-8000-000000000006") continue;
      entry["unbound"] = false;
      device["user"] = "0b000000-0000-4000-8000-000000000001";
      device["userName"] = "emma.employee";
      device["boundApp"] = "Brenvold";
    }
    std::ofstream(path / "devices.json") << devices.dump(2);
    return path;
  }();
  return folder;
}

/// The keychain does not outlive the program (BRENVOLD_KEYCHAIN=memory), and the demo server hands
/// its unbound tablet out once: the key that the first login's enrolment stored is given to the
/// next start by the device management's configuration in `home`, as a kept keychain would give it.
void keepTabletKey(const fs::path& home, const std::string& server) {
  using platform::PropertyList;
  platform::UserDefaults defaults(home / "defaults" / "standard.json");
  defaults.setObject(
      PropertyList(PropertyList::Dictionary{{"serverUrl", PropertyList(server)},
                                            {"deviceUuid", PropertyList("12000000-0000-4000-8000-000000000006")},
                                            {"devicePassword", PropertyList("demo-device-key-6")}}),
      brenvold::ManagedConfiguration::kDefaultsKey);
  if (!defaults.synchronize()) throw std::runtime_error("cannot keep the tablet's key in " + home.string());
}

/// One run of `row`'s flow with its answers, by `binary`.
Figures login(const Row& row, const std::string& binary) {
  const FlowSteps flow = stepsOf(row.flow);
  std::vector<std::string> options{"--fault", "status=404@GET /brenvold/api/v1/settings/customLoginSettings"};
  if (!flow.enrolled) options.insert(options.end(), {"--fault", "status=404@GET /brenvold/api/v1/devices/unbounded"});
  if (row.body) {
    const std::string file = row.body();
    for (const auto& request : row.requests) {
      options.emplace_back("--fault");
      options.push_back("body=" + file + "@" + request);
    }
  }
  for (const auto& [request, body] : row.moreBodies) {
    options.emplace_back("--fault");
    options.push_back("body=" + body() + "@" + request);
  }
  options.insert(options.end(), row.serverOptions.begin(), row.serverOptions.end());
  std::vector<std::string> plainOptions;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--fault" && i + 1 < options.size() && options[i + 1].starts_with("body=")) {
      ++i;
      continue;
    }
    plainOptions.push_back(options[i]);
  }
  if (row.beforeOnly) plainOptions.insert(plainOptions.end(), {"--data", boundTabletData().string()});
  std::optional<bench::DemoServerProcess> firstServer;
  if (row.beforeOnly) firstServer.emplace(options);
  bench::DemoServerProcess server(row.beforeOnly ? plainOptions : options);
  // The data folder goes after its program, however the run ends.
  struct Home {
    fs::path path = fs::temp_directory_path() / ("brenvold-hostile-home-" + std::to_string(getpid()));
    Home() {
      fs::remove_all(path);
      fs::create_directories(path);
    }
    ~Home() { fs::remove_all(path); }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;
  } const folder;
  const fs::path& home = folder.path;
  Figures figures;
  for (int run = row.again ? 0 : 1; run < 2; ++run) {
    const std::string url = run == 0 && firstServer ? firstServer->url() : server.url();
    Program program(binary, url, home, flow.tablet);
    const auto until = Clock::now() + deadline();
    std::vector<Step> steps{{"tap Agree", {"Next"}, {}},
                            {"tap Next", {"User name or e-mail"}, {}},
                            {"type \"User name or e-mail\" " + flow.user + "\\n", {"placeholder=\"Password\""}, {}},
                            {"type Password " + flow.password + "\\n", flow.landing, flow.landingFailed}};
    if (run == 1 && row.again) {
      // The enrolled tablet signs itself in with its key, a moment after the device's record came
      // (the piped program's clock moves on only with "wait").
      steps = {{"tap Agree", {"ActivityIndicator"}, {}}, {"wait 1", flow.landing, flow.landingFailed}};
    }
    steps.insert(steps.end(), flow.after.begin(), flow.after.end());
    figures.end = "shown";
    for (const auto& step : steps) {
      program.type(step.command);
      // A failure told in the same screen as what the step awaits (an alert in front) prevails.
      std::vector<std::string> texts = step.failed;
      texts.insert(texts.end(), step.shown.begin(), step.shown.end());
      const int ended = program.waitFor(texts, until);
      if (ended == -2 || ended == -1) {
        figures = readProc(program.pid());
        figures.end = ended == -2 ? "killed above 2.5 GB" : "no end in " + std::to_string(deadline().count()) + " s";
        if (run == 0) figures.end = "the first login: " + figures.end;
        return figures;  // the program is killed as it goes
      }
      if (ended < static_cast<int>(step.failed.size())) {
        const auto& text = texts[static_cast<std::size_t>(ended)];
        figures.end = text.starts_with(kLogMark) ? "refused, in the log only" : "told: " + text;
        break;
      }
    }
    if (run == 0) {  // the run before the one measured
      if (figures.end != "shown") throw std::runtime_error(row.name + ", the first login: " + figures.end);
      program.quit();
      keepTabletKey(home, server.url());
      continue;
    }
    // The demo's own answers and the real ones load as they do.
    if ((row.name.starts_with("plain") || row.name.starts_with("real: ")) && figures.end != "shown") {
      throw std::runtime_error(row.name + ": " + figures.end);
    }
    const Figures during = readProc(program.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double after = readProc(program.pid()).afterMb;
    figures.cpu = during.cpu;
    figures.peakMb = during.peakMb;
    figures.afterMb = after;
    program.quit();
  }
  return figures;
}

const char* baseline() { return std::getenv("BRENVOLD_BASELINE_PROGRAM"); }

void run(benchmark::State& state, const Row& row, const std::string& arm, const std::string& binary) {
  static std::set<std::string> warm;  // each arm's program once
  if (warm.insert(binary).second) {
    login(Row{"warm-up", {}}, binary);
    login(Row{"warm-up", {}, {}, {}, Flow::teacherExit}, binary);
  }
  for (auto _ : state) {
    const Figures figures = login(row, binary);
    state.SetIterationTime(figures.cpu);
    results()[row.name + "\t" + arm].push_back(figures);
    state.counters["cpu_s"] = figures.cpu;
    state.counters["peak_MB"] = figures.peakMb;
    state.counters["after_MB"] = figures.afterMb;
    state.counters["shown"] = figures.end == "shown" ? 1 : 0;
  }
}

double minOf(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void printTable() {
  std::printf("\n%-72s %-6s %17s %19s %19s  %s\n", "answer", "build", "CPU s min/med", "peak MB min/med",
              "after MB min/med", "end");
  for (const auto& [key, runs] : results()) {
    std::vector<double> cpu;
    std::vector<double> peak;
    std::vector<double> after;
    std::vector<std::string> ends;  // each differing end once, in the runs' order
    for (const auto& f : runs) {
      cpu.push_back(f.cpu);
      peak.push_back(f.peakMb);
      after.push_back(f.afterMb);
      if (std::find(ends.begin(), ends.end(), f.end) == ends.end()) ends.push_back(f.end);
    }
    std::string end;
    for (const auto& e : ends) end += (end.empty() ? "" : " / ") + e;
    const auto tab = key.find('\t');
    std::printf("%-72s %-6s %8.2f %8.2f %9.1f %9.1f %9.1f %9.1f  %s\n", key.substr(0, tab).c_str(),
                key.substr(tab + 1).c_str(), minOf(cpu), medianOf(cpu), minOf(peak), medianOf(peak), minOf(after),
                medianOf(after), end.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a program that ended takes no more commands
  for (const auto& row : rows()) {
    benchmark::RegisterBenchmark(("after/" + row.name).c_str(),
                                 [row](benchmark::State& state) { run(state, row, "after", bench::kProgram); })
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kSecond);
    if (const char* other = baseline()) {
      const std::string binary = other;
      benchmark::RegisterBenchmark(("before/" + row.name).c_str(),
                                   [row, binary](benchmark::State& state) { run(state, row, "before", binary); })
          ->UseManualTime()
          ->Iterations(1)
          ->Repetitions(3)
          ->Unit(benchmark::kSecond);
    }
  }
  const int status = runInterleaved(argc, argv);
  printTable();
  fs::remove_all(bodiesFolder());
  return status;
}
