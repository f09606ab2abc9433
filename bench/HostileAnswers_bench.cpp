// SPDX-License-Identifier: Apache-2.0
// What one hostile answer costs the program: sam.student's password login on a phone (the README's
// "password" set-up), with the body of one answer replaced and its status kept (the demo server's
// "body=<file>@<path>" rule). The program `brenvold` runs as its own process, on the wall clock, fed
// its commands through a pipe as a user types them; the demo server is another process, whose CPU
// is not counted.
//
// Per run: the program's CPU (user + system, all its threads) and its peak resident size from the
// start until the login is done (the store's app list shows; or, without the user's roles, the shares; or a failure),
// and its resident size 1.5 s after that ("after"): what it keeps once the answer is read. Read from /proc while it
// runs, then it quits.
//
// The answers and shapes are those of the outside check that found the costs: the current
// authorization (a 200), the custom login settings (a 404, read as the record it would be), the app
// list (a 200), each as `[{},{},...]`, `[0,0,...]` and `["a","a",...]` of 60 MB, and all seven of a
// login at once as `[{},...]`; then each shape just within the bound of the answer's kind
// (AnswerBounds.h: a record, a list, an error), and within it as the values of a member the record
// does not know ({"x":[...]}) and of the list's own member ({"results":[...]}). "plain" is the login
// with the demo's own answers.
//
// tara.teacher's rows log her in on a tablet, where her lesson in preparation opens in the
// classroom, and leave it ("Exit") for the education section, which shows her courses and lesson
// profiles; the workflow rows are sam.student's login with an active workflow of many steps.
//
// Arms, interleaved in one run (--benchmark_enable_random_interleaving=true, 3 repetitions by
// default): each row with this build's program and, when BRENVOLD_BASELINE_PROGRAM names another
// `brenvold` (an older build), with that one. One warm-up login outside the timed region. At the
// end a table gives, per row and arm, min and median of CPU, peak and after.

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
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include "app/session/ApplicationDownloadHandler.h"
#include "bench/InterleavedRun.h"
#include "bench/ProgramProcess.h"
#include "kit/core/AnswerBounds.h"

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

/// What a run does: sam.student's login on a phone, or tara.teacher's on a tablet, which opens her
/// lesson in preparation and leaves it for the education section (courses and lesson profiles).
enum class Flow { studentLogin, teacherExit };

struct Row {
  std::string name;
  std::vector<std::string> requests;  ///< whose bodies are replaced
  std::string body;                   ///< the file
  std::vector<std::string> serverOptions{};
  Flow flow = Flow::studentLogin;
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

std::string bodyFile(const std::string& name, const std::string& text) {
  const auto path = bodiesFolder() / name;
  if (!fs::exists(path)) std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

size_t appendBody(char* data, size_t size, size_t count, void* text) {
  static_cast<std::string*>(text)->append(data, size * count);
  return size * count;
}

/// sam.student's answers to `paths` from a fresh demo server, as the program asks for them.
std::vector<nlohmann::ordered_json> demoAnswers(const std::vector<std::string>& paths) {
  bench::DemoServerProcess server({});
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
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                   R"({"userName":"sam.student","password":"demo-sam-2024","orgaName":"demo-school"})");
  curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  std::vector<nlohmann::ordered_json> answers;
  for (const auto& path : paths) {
    const std::string url = server.url() + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    text.clear();
    if (curl_easy_perform(curl) != CURLE_OK) throw std::runtime_error("cannot read " + path);
    answers.push_back(nlohmann::ordered_json::parse(text));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answers;
}

/// `json` with `"<marker>"` in it replaced by `list` (the text of a hostile list).
std::string withList(const nlohmann::ordered_json& json, const std::string& list) {
  const std::string text = json.dump();
  const auto at = text.find("\"<list>\"");
  return text.substr(0, at) + list + text.substr(at + 8);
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

/// The nested shapes one level below the answers' top, each of 1 MiB and just within the bound of
/// its answer, inside the demo's own answers; and the largest real answers.
void addNestedRows(std::vector<Row>& out) {
  const std::string listPath = std::string("/brenvold/api/v1/apps?locale=en&filter=") +
                               brenvold::ApplicationDownloadHandler::applicationsFilterFor(nullptr);
  const auto answers = demoAnswers({listPath, "/vizaz/system/security/currentAuthorization"});
  const auto& appList = answers[0];
  const auto& authorization = answers[1];
  const nlohmann::ordered_json marker = "<list>";
  struct Shape {
    std::string name;
    nlohmann::ordered_json app;  ///< an app whose marker the list replaces
    std::string item;
  };
  const std::vector<Shape> shapes{
      {"app list, one app's versions [0,...]", {{"uuid", "h"}, {"type", "NATIVE"}, {"versions", marker}}, "0"},
      {"app list, one app's versions [{},...]", {{"uuid", "h"}, {"type", "NATIVE"}, {"versions", marker}}, "{}"},
      {"app list, one app's acl [{},...]", {{"uuid", "h"}, {"type", "NATIVE"}, {"acl", marker}}, "{}"},
      {"app list, one app's categories [0,...]", {{"uuid", "h"}, {"type", "NATIVE"}, {"categories", marker}}, "0"},
      // Versions that each hold a 200-byte text: what each makes stays within its text's budget, so
      // only what a growing list copies decides.
      {"app list, one app's versions [{uuid},...]",
       {{"uuid", "h"}, {"type", "NATIVE"}, {"versions", marker}},
       R"({"uuid":")" + std::string(199, 'v') + R"("})"},
      {"app list, a version's screenshots [0,...]",
       {{"uuid", "h"}, {"type", "NATIVE"}, {"versions", {{{"uuid", "hv"}, {"screenshots", marker}}}}},
       "0"},
  };
  int file = 0;
  const std::uint64_t list = brenvoldkit::kListAnswer.answerBytes;
  for (const auto& shape : shapes) {
    auto answer = appList;
    answer["results"].insert(answer["results"].begin(), shape.app);
    const std::string frame = withList(answer, "[]");
    for (const std::uint64_t bytes : {std::uint64_t{1} << 20, list}) {
      const std::string text = withList(answer, repeated("", shape.item, bytes - frame.size(), ""));
      out.push_back({shape.name + (bytes == list ? " 32 MiB" : " 1 MiB"),
                     {kAppList},
                     bodyFile("nested-" + std::to_string(++file), text)});
    }
  }
  {
    auto answer = authorization;
    answer["roles"] = marker;
    const std::string frame = withList(answer, "[]");
    out.push_back(
        {"authorization, roles [{},...] 2 MiB",
         {kCurrentAuthorization},
         bodyFile("nested-roles",
                  withList(answer, repeated("", "{}", brenvoldkit::kRecordAnswer.answerBytes - frame.size(), "")))});
  }
  // The largest real answers: the demo's app list repeated to 32.5 MB with fresh uuids, the
  // server's 52,000 generated apps, one app with 300 versions, a user with 300 roles.
  {
    auto answer = appList;
    const auto& apps = appList["results"];
    answer["results"] = nlohmann::ordered_json::array();
    std::string text = answer.dump();
    for (int copy = 0; text.size() < 32'500'000; ++copy) {
      for (auto app : apps) {
        freshUuids(app, std::to_string(copy));
        answer["results"].push_back(std::move(app));
      }
      text = answer.dump();
    }
    out.push_back({"real: the demo's app list repeated to " + std::to_string(answer["results"].size()) + " apps",
                   {kAppList},
                   bodyFile("real-repeated", text)});
  }
  out.push_back({"real: 52,000 generated apps", {}, "", {"--generate-apps", "52000"}});
  {
    auto answer = appList;
    auto& app = answer["results"].at(0);
    app["versions"] = repeatedTo(300, app["versions"], "the demo's first app has no versions");
    out.push_back({"real: one app with 300 versions", {kAppList}, bodyFile("real-versions", answer.dump())});
  }
  {
    auto answer = authorization;
    answer["roles"] = repeatedTo(300, authorization["roles"], "sam.student has no roles");
    out.push_back({"real: a user with 300 roles", {kCurrentAuthorization}, bodyFile("real-roles", answer.dump())});
  }
}

/// An active workflow of about `bytes` whose steps are `{"uuid":"0"},{"uuid":"1"},...`: every step
/// its own list, and each version in review joined to its step.
std::string workflowOfSteps(std::uint64_t bytes) {
  const std::string head = R"({"status":"OK","results":[{"active":true,"steps":[)";
  const std::string tail = "]}]}";
  std::string text = head;
  text.reserve(bytes);
  for (std::uint64_t n = 0;; ++n) {
    const std::string step = R"({"uuid":")" + std::to_string(n) + "\"}";
    if (text.size() + step.size() + 1 + tail.size() > bytes) break;
    if (n) text += ',';
    text += step;
  }
  return text + tail;
}

/// `{"results":[...]}` of the demo's records in `file` (of its data folder) repeated with fresh
/// uuids to about `bytes`.
std::string recordsRepeated(const char* file, std::uint64_t bytes) {
  const auto records = nlohmann::ordered_json::parse(std::ifstream(fs::path(BRENVOLD_DEMO_DATA_DIR) / file));
  const std::size_t each = records.dump().size() / std::max<std::size_t>(records.size(), 1) + 1;
  auto list = repeatedTo(bytes / each, records, file);
  while (!list.empty() && nlohmann::ordered_json{{"status", "OK"}, {"results", list}}.dump().size() > bytes) {
    list.erase(list.end() - 1 - static_cast<std::ptrdiff_t>(list.size() / 100), list.end());
  }
  return nlohmann::ordered_json{{"status", "OK"}, {"results", list}}.dump();
}

/// tara.teacher's education section with the demo's courses or lesson templates repeated to the
/// bound of a list.
void addTeacherRows(std::vector<Row>& out) {
  const std::uint64_t list = brenvoldkit::kListAnswer.answerBytes;
  out.push_back({"teacher: plain", {}, "", {}, Flow::teacherExit});
  out.push_back({"teacher: courses repeated to 32 MiB",
                 {"GET /brenvold/api/v1/education/users/.*/courses"},
                 bodyFile("teacher-courses", recordsRepeated("courses.json", list)),
                 {},
                 Flow::teacherExit});
  out.push_back({"teacher: lesson templates repeated to 32 MiB",
                 {"GET /brenvold/api/v1/education/lesson/templates"},
                 bodyFile("teacher-templates", recordsRepeated("lessonTemplates.json", list)),
                 {},
                 Flow::teacherExit});
}

std::vector<Row> rows() {
  const std::vector<std::pair<std::string, std::string>> shapes{{"objects", "{}"}, {"zeros", "0"}, {"texts", "\"a\""}};
  constexpr std::uint64_t k60MB = 60'000'000;
  std::vector<Row> out{{"plain", {}, ""}};
  for (const auto& [shape, item] : shapes) {
    const auto file = bodyFile(shape + "-60MB", repeated("", item, k60MB, ""));
    out.push_back({"authorization 60 MB " + shape, {kCurrentAuthorization}, file});
    out.push_back({"login settings 404 60 MB " + shape, {kLoginSettings}, file});
    out.push_back({"app list 60 MB " + shape, {kAppList}, file});
  }
  out.push_back({"seven answers 60 MB objects", kLoginAnswers, (bodiesFolder() / "objects-60MB").string()});
  const std::uint64_t record = brenvoldkit::kRecordAnswer.answerBytes;
  const std::uint64_t list = brenvoldkit::kListAnswer.answerBytes;
  const std::uint64_t error = brenvoldkit::kRecordAnswer.errorBytes;
  for (const auto& [shape, item] : shapes) {
    out.push_back({"authorization at bound " + shape,
                   {kCurrentAuthorization},
                   bodyFile(shape + "-record", repeated("", item, record, ""))});
    out.push_back({"authorization at bound {\"x\":" + shape + "}",
                   {kCurrentAuthorization},
                   bodyFile(shape + "-record-member", repeated(R"({"x":)", item, record, "}"))});
    out.push_back({"login settings 404 at bound " + shape,
                   {kLoginSettings},
                   bodyFile(shape + "-error", repeated("", item, error, ""))});
    out.push_back({"app list at bound {\"results\":" + shape + "}",
                   {kAppList},
                   bodyFile(shape + "-list-results", repeated(R"({"results":)", item, list, "}"))});
  }
  addNestedRows(out);
  addTeacherRows(out);
  for (const std::uint64_t mib : {1, 2}) {
    out.push_back({"workflow steps [{uuid},...] " + std::to_string(mib) + " MiB",
                   {kWorkflows},
                   bodyFile("workflow-" + std::to_string(mib), workflowOfSteps(mib << 20))});
  }
  return out;
}

/// One run's figures.
struct Figures {
  double cpu = 0;
  double peakMb = 0;
  double afterMb = 0;
  bool killed = false;  ///< past kKillMb, as the machine would not hold it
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
  figures.cpu = (std::stod(fields.at(11)) + std::stod(fields.at(12))) / tick;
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
  Program(const std::string& binary, const std::string& server, const fs::path& home, bool tablet) {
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
    const std::string bytes = line + "\n";
    if (write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("the program took no input");
    }
  }
  /// Waits until one of `texts` shows after the last command; which, or -1 after `limit`, or -2
  /// when the program's resident size passes kKillMb.
  int waitFor(const std::vector<std::string>& texts, std::chrono::seconds limit = std::chrono::seconds(300)) {
    const auto end = Clock::now() + limit;
    for (;;) {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (text_.find(texts[i], mark_) != std::string::npos) return static_cast<int>(i);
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
  void quit() {
    type("quit");
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string text_;
  std::size_t mark_ = 0;
};

/// One login with `row`'s answers, by `binary`.
Figures login(const Row& row, const std::string& binary) {
  std::vector<std::string> options{"--fault", "status=404@GET /brenvold/api/v1/settings/customLoginSettings", "--fault",
                                   "status=404@GET /brenvold/api/v1/devices/unbounded"};
  for (const auto& request : row.requests) {
    options.emplace_back("--fault");
    options.push_back("body=" + row.body + "@" + request);
  }
  options.insert(options.end(), row.serverOptions.begin(), row.serverOptions.end());
  bench::DemoServerProcess server(options);
  const auto home = fs::temp_directory_path() / ("brenvold-hostile-home-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  Figures figures;
  {
    const bool teacher = row.flow == Flow::teacherExit;
    Program program(binary, server.url(), home, teacher);
    program.type("tap Agree");
    program.waitFor({"Next"});
    program.type("tap Next");
    program.waitFor({"User name or e-mail"});
    program.type(teacher ? "type \"User name or e-mail\" tara.teacher\\n"
                         : "type \"User name or e-mail\" sam.student\\n");
    program.waitFor({"placeholder=\"Password\""});
    program.type(teacher ? "type Password demo-tara-2024\\n" : "type Password demo-sam-2024\\n");
    int ended = 0;
    if (teacher) {
      ended = program.waitFor({"Start lesson", "failed"});
      if (ended == 0) {
        program.type("tap Exit");
        ended = program.waitFor({"Prepare lesson", "failed"});
      }
    } else {
      ended = program.waitFor({"CollectionView #apps", "\"Shares\"", "failed"});
    }
    if (ended == -2) {
      figures = readProc(program.pid());
      figures.killed = true;
      return figures;  // the program is killed as it goes
    }
    if (ended < 0) throw std::runtime_error(row.name + ": the login did not end");
    // The demo's own answers and the real ones load as they do: the store (or the education
    // section) shows.
    if ((row.name.ends_with("plain") || row.name.starts_with("real: ")) && ended != 0) {
      throw std::runtime_error(row.name + ": the store did not show");
    }
    const Figures during = readProc(program.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    figures = readProc(program.pid());
    figures.cpu = during.cpu;
    figures.peakMb = during.peakMb;
    program.quit();
  }
  fs::remove_all(home);
  return figures;
}

const char* baseline() { return std::getenv("BRENVOLD_BASELINE_PROGRAM"); }

void run(benchmark::State& state, const Row& row, const std::string& arm, const std::string& binary) {
  static bool warm = false;
  if (!warm) {
    login(Row{"warm-up", {}, ""}, binary);
    login(Row{"warm-up", {}, "", {}, Flow::teacherExit}, binary);
    warm = true;
  }
  for (auto _ : state) {
    const Figures figures = login(row, binary);
    state.SetIterationTime(figures.cpu);
    results()[row.name + "\t" + arm].push_back(figures);
    state.counters["cpu_s"] = figures.cpu;
    state.counters["peak_MB"] = figures.peakMb;
    state.counters["after_MB"] = figures.afterMb;
    state.counters["killed"] = figures.killed ? 1 : 0;
  }
}

double minOf(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void printTable() {
  std::printf("\n%-48s %-6s %17s %19s %19s\n", "answer", "build", "CPU s min/med", "peak MB min/med",
              "after MB min/med");
  for (const auto& [key, runs] : results()) {
    std::vector<double> cpu;
    std::vector<double> peak;
    std::vector<double> after;
    bool killed = false;
    for (const auto& f : runs) {
      cpu.push_back(f.cpu);
      peak.push_back(f.peakMb);
      after.push_back(f.afterMb);
      killed = killed || f.killed;
    }
    const auto tab = key.find('\t');
    std::printf("%-48s %-6s %8.2f %8.2f %9.1f %9.1f %9.1f %9.1f%s\n", key.substr(0, tab).c_str(),
                key.substr(tab + 1).c_str(), minOf(cpu), medianOf(cpu), minOf(peak), medianOf(peak), minOf(after),
                medianOf(after), killed ? "  killed above 2.5 GB" : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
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
