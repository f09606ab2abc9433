// SPDX-License-Identifier: Apache-2.0
#include "tools/demo-server/DemoServer.h"
#include "tools/demo-server/InstallRoutes.h"
#include "tools/demo-server/LegacyCatalogRoutes.h"
#include "tools/demo-server/LessonSimulation.h"
#include "tools/demo-server/WebSignInRoutes.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <shared_mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/foundation/JsonCoding.h"
#include "platform/server/LoopbackHttpServer.h"
#include "tools/demo-server/RecordFilter.h"

namespace demo {

namespace {

// Serves a REST interface over HTTP or HTTPS out of one mutable JSON state, with sessions, device
// keys and injectable faults. A request first meets the pre-routing step, which works on a copied
// snapshot of server version and fault rules; then its route, which finds the caller and reads or
// edits the state under a shared mutex; then the post-routing step, where rules may change the
// body. Handlers for methods other than GET raise the state's revision afterwards and renew the
// snapshot. Starting installs the routes, listens, and then writes the real port into the links
// while requests wait for the mutex.
const std::string kApi = "/brenvold/api/v1";
const std::string kSessionCookie = "JSESSIONID";
// objectBody measures the nesting before it parses, so a deeper body is answered 400 and never
// becomes a Json value, whose dump() recurses once per level.
constexpr int kMaxBodyNesting = 64;
// This is 4,194,304 bytes. installRoutes hands the limit to the HTTP library, and completeError
// words the resulting 413.
constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;
// Captures one non-empty path segment without a slash. A pattern that uses it twice fills match(1)
// and match(2), from left to right.
const std::string kUuid = "([^/]+)";

// The wall clock is used because the result is stored in records as a date; it may jump when the
// system time is set.
std::int64_t nowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string randomHex(std::size_t bytes) {
  // Two hex digits come out per byte, so 16 bytes give 32 characters and 24 bytes give 48. A
  // failing generator throws, which inside a route ends in the 500 answer of the exception
  // handler.
  std::vector<unsigned char> buffer(bytes);
  if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) throw std::runtime_error("no random bytes");
  std::string text;
  char digits[3];
  for (unsigned char b : buffer) {
    // "%02x" keeps the leading zero of small bytes: 10 becomes "0a". Without it the text would
    // have a varying length, and newUuid cuts it at fixed positions.
    std::snprintf(digits, sizeof digits, "%02x", b);
    text += digits;
  }
  return text;
}

std::string newUuid() {
  std::string hex = randomHex(16);
  // Position 12 opens the third group and holds the version digit of a random uuid.
  hex[12] = '4';
  // Position 16 opens the fourth group and has to be 8, 9, a or b. The random digit's low two bits
  // choose one: "e" is 14, 14 & 3 is 2, and index 2 is "a".
  hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

bool sameSecret(const std::string& a, const std::string& b) {
  // CRYPTO_memcmp needs equal lengths, so the sizes are compared first. For equal lengths its
  // running time does not show where the texts differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A missing key, a value that is no string and an object that is none all give the empty text,
// where Json's own value() would throw for the last two. Callers therefore cannot tell an absent
// text from an empty one.
std::string text(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json envelope(Json results) {
  // Counted before the results are moved into the answer; afterwards the moved-from value would no
  // longer hold them.
  const auto total = results.size();
  return {{"total", total},           {"status", "OK"},          {"message", ""}, {"results", std::move(results)},
          {"errors", Json::object()}, {"extras", Json::object()}};
}

void sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

/// Minutes since midnight of an "HH:mm" text, or -1.
int minutesOf(const std::string& hhmm) {
  int hours = 0, minutes = 0;
  char colon = 0;
  std::istringstream in(hhmm);
  // "09:30" gives 9 * 60 + 30 = 570, and "24:00" gives -1. Reading ends after the minutes, so
  // "09:30:15" gives 570 as well.
  if (!(in >> hours >> colon >> minutes) || colon != ':' || hours < 0 || hours > 23 || minutes < 0 || minutes > 59) {
    return -1;
  }
  return hours * 60 + minutes;
}

}  // namespace

// Holds the state behind the public class and the rules for its lock. Routes added with on() run
// with the mutex held; handlers given straight to registerHandler have to take it themselves. A
// std::shared_mutex cannot be locked twice by one thread, so a route must not call a function that
// locks it again, such as learnSharedDeviceUser or DemoServer::inspect.
struct DemoServer::Impl {
  // An open route runs with an empty userUuid; a signedIn route runs after a caller was found and
  // is otherwise answered 401.
  enum class Access { open, signedIn };
  /// What a request other than GET may change: any data, or nothing a catalogue answer shows.
  enum class Change { data, besideCatalog };

  // Lives for one request and refers to the library's request and response, so it must not be
  // kept. The userUuid is a user's uuid or, for an enrolled device without a user, "device:" and
  // the device's uuid.
  struct Call {
    const httplib::Request& request;
    httplib::Response& response;
    std::string userUuid;
    // Index 0 is the whole path; the captured segments start at 1.
    std::string match(std::size_t i) const { return request.matches[i].str(); }
  };
  using Route = std::function<void(Call&)>;

  DemoServerOptions options;
  DemoData data;
  std::unique_ptr<platform::server::LoopbackHttpServer> server;
  // Stays -1 until a start succeeds. It is kept after a stop, so that the next start asks for the
  // same port.
  int port = -1;
  bool tls = false;
  std::string startError;
  std::shared_mutex mutex;                      // guards data, sessions, faults; taken whole, or shared to read only
  std::map<std::string, std::string> sessions;  // session token -> user uuid
  std::map<std::string, std::string> sharedDeviceSessions;  // device uuid -> token of its user's session
  std::map<std::string, int> lessonSteps;                   // running lesson uuid -> reads since it started
  InstallHook installHook = complianceVersionsInstalled;    // installs change the device's compliance
  std::vector<Json> pushOutbox;
  std::mutex contentsMutex;                                                      // guards contents
  std::map<std::filesystem::path, std::shared_ptr<const std::string>> contents;  // resource files read
  std::vector<std::pair<std::string, std::regex>> routes;  // method, path pattern: for 405 and "Allow"
  EarlyAnswer earlyAnswer;                                 // asked before routing (set once, before the server starts)

  /// What every request reads before its route, copied out of the data and the faults (with the
  /// mutex held, whenever they change) so that a reader holds a lock only to copy the pointer.
  struct BeforeRouting {
    std::string version;
    std::vector<FaultRule> faults;
  };
  // renewBeforeRouting takes this mutex while its caller holds the main one. The reverse order
  // must not appear, or two threads could wait for each other.
  std::mutex beforeRoutingMutex;  // guards beforeRoutingFacts (the pointer; what it points to stays)
  std::shared_ptr<const BeforeRouting> beforeRoutingFacts = std::make_shared<const BeforeRouting>();
  // The caller must hold the main mutex (or be the sole user), because the data and the fault
  // rules are read here. The new facts are built before the pointer's lock is taken. After the
  // swap the local variable owns the old facts and lets go of them once the lock is released; a
  // request still using them keeps its own reference.
  void renewBeforeRouting() {
    auto renewed = std::make_shared<const BeforeRouting>(
        BeforeRouting{text(data["organization"], "serverVersion"), options.faults});
    std::lock_guard lock(beforeRoutingMutex);
    beforeRoutingFacts.swap(renewed);
  }
  // The returned pointer keeps its facts alive for the whole request, even when a fault is added
  // or cleared meanwhile.
  std::shared_ptr<const BeforeRouting> currentBeforeRouting() {
    std::lock_guard lock(beforeRoutingMutex);
    return beforeRoutingFacts;
  }

  Impl(DemoServerOptions o, DemoData d) : options(std::move(o)), data(std::move(d)) {}

  // --- answers ---------------------------------------------------------------------------------

  static void sendError(Call& call, int status, const std::string& message) {
    sendError(call.request, call.response, status, message);
  }

  static void sendError(const httplib::Request& req, httplib::Response& res, int status, const std::string& message) {
    // Paths that start with "/vizaz/" get a bare message object; other paths get the list envelope
    // with status ERROR, a total of 0 and an empty result list.
    if (req.path.rfind("/vizaz/", 0) == 0) {
      sendJson(res, status, {{"message", message}});
    } else {
      sendJson(res, status, {{"total", 0}, {"status", "ERROR"}, {"message", message}, {"results", Json::array()}});
    }
  }

  static void sendList(Call& call, Json results) { sendJson(call.response, 200, envelope(std::move(results))); }
  // Wraps the result in a list of one, so clients read single records and lists in the same way
  // and the total is 1.
  static void sendOne(Call& call, Json result, int status = 200) {
    sendJson(call.response, status, envelope(Json::array({std::move(result)})));
  }

  /// The body as a JSON object; otherwise answers 400 and gives nothing.
  static std::optional<Json> objectBody(Call& call) {
    const std::string& body = call.request.body;
    // The nesting test has to come before the parser. Too deep, unparsable and valid JSON that is
    // no object all end in the same 400, and callers simply return because the answer is already
    // written.
    if (!platform::jsonNestingExceeds(body, kMaxBodyNesting)) {
      Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
      if (!json.is_discarded() && json.is_object()) return json;
    }
    sendError(call, 400, "Malformed JSON body");
    return std::nullopt;
  }

  /// The "filter" query item, when there is one; a filter this server cannot read answers 400.
  static bool readFilter(Call& call, std::optional<RecordFilter>& filter) {
    // Without the query item the result is true and the filter stays empty, which filtered() takes
    // as "keep everything". False means that the 400 has been sent and the caller must not answer
    // again.
    if (!call.request.has_param("filter")) return true;
    filter = RecordFilter::parse(call.request.get_param_value("filter"));
    if (!filter) sendError(call, 400, "Malformed filter");
    return filter.has_value();
  }

  // Copies the matching records in their stored order, so the answer can be changed without
  // touching the state.
  static Json filtered(const Json& records, const std::optional<RecordFilter>& filter) {
    Json out = Json::array();
    for (const auto& record : records) {
      if (!filter || filter->matches(record)) out.push_back(record);
    }
    return out;
  }

  void sendFilteredList(Call& call, const Json& records) {
    std::optional<RecordFilter> filter;
    if (readFilter(call, filter)) sendList(call, filtered(records, filter));
  }

  /// The bytes of the resource file `file` in the data folder `folder`, read at its first use; none
  /// for a name outside the folder or a file that cannot be read.
  std::shared_ptr<const std::string> resourceContent(const std::filesystem::path& folder, const std::string& file) {
    // An empty name comes from an unknown resource or a record without a file. Two dots anywhere
    // in the name are refused, so even "a..b.png" is not served.
    if (file.empty() || file.find("..") != std::string::npos) return nullptr;
    // Held while the file is read, so simultaneous first requests read it once. It is separate
    // from the main mutex, which routes can go on using during the disk access.
    std::lock_guard lock(contentsMutex);
    // Creates an empty entry for a new path. If the read below fails the entry stays empty, and
    // the next request tries the file again.
    auto& content = contents[folder / file];
    if (!content) {
      // Opening at the end makes tellg() return the size; a file that cannot be opened gives -1.
      std::ifstream in(folder / file, std::ios::binary | std::ios::ate);
      const auto size = in.tellg();
      if (!in || size < 0) return nullptr;
      std::string bytes(static_cast<std::size_t>(size), '\0');
      if (!in.seekg(0).read(bytes.data(), size)) return nullptr;
      content = std::make_shared<const std::string>(std::move(bytes));
    }
    // The bytes stay cached as first read: a later change of the file on disk is not noticed by
    // this Impl.
    return content;
  }

  // --- who is calling --------------------------------------------------------------------------

  /// The open session whose cookie the request carries; none (`sessions.end()`) otherwise.
  std::map<std::string, std::string>::const_iterator openSession(const httplib::Request& req) const {
    // Splits the header at semicolons. From "a=1; JSESSIONID=abc" the second piece loses its blank
    // and yields the token "abc". The result is an iterator into sessions, so the caller must hold
    // the mutex for as long as it uses it.
    const std::string cookies = req.get_header_value("Cookie");
    std::size_t start = 0;
    while (start < cookies.size()) {
      auto end = cookies.find(';', start);
      if (end == std::string::npos) end = cookies.size();
      std::string pair = cookies.substr(start, end - start);
      // For a piece of nothing but blanks find_first_not_of gives npos, and erase then empties the
      // piece.
      pair.erase(0, pair.find_first_not_of(' '));
      if (pair.rfind(kSessionCookie + "=", 0) == 0) {
        const auto it = sessions.find(pair.substr(kSessionCookie.size() + 1));
        // A token without a session does not end the search, so a stale cookie cannot hide a live
        // one that follows it.
        if (it != sessions.end()) return it;
      }
      start = end + 1;
    }
    return sessions.end();
  }

  // The empty text stands for "no session"; on() then tries the device headers.
  std::string sessionUser(const httplib::Request& req) const {
    const auto session = openSession(req);
    return session == sessions.end() ? std::string() : session->second;
  }

  /// The entry of the enrolled device whose headers name it and carry its key; none otherwise.
  Json* deviceEntry(const httplib::Request& req) {
    const std::string uuid = req.get_header_value("Brenvold-Device-Uuid");
    const std::string key = req.get_header_value("Brenvold-Device-Key");
    // An empty key would equal the password of an entry that has none, because text() gives an
    // empty text for it; so both headers must be filled.
    if (uuid.empty() || key.empty()) return nullptr;
    // The uuid lies inside the entry's "device" object while the password lies beside it. That way
    // the device record can be sent to clients without the password.
    Json* entry = data.find("devices", uuid, "/device/uuid");
    // An unbound device is refused even with the right key. It has to be handed out by
    // "/devices/unbounded" first, which clears the flag.
    if (!entry || entry->value("unbound", false) || !sameSecret(text(*entry, "devicePassword"), key)) return nullptr;
    return entry;
  }

  /// The user of an enrolled device whose key matches; empty when the headers do not identify one.
  /// The device's entry counts the requests its key authorised ("deviceKeyRequests").
  std::string deviceUser(const httplib::Request& req) {
    // This lookup also writes the request counter, so it needs the mutex taken whole, even when it
    // serves a GET.
    Json* entry = deviceEntry(req);
    if (!entry) return {};
    (*entry)["deviceKeyRequests"] = entry->value("deviceKeyRequests", 0) + 1;
    const std::string user = text((*entry)["device"], "user");
    // The "device:" form lets a device without a user count as signed in. ownsDevice and the
    // currentAuthorization route recognise it by this prefix.
    return user.empty() ? "device:" + req.get_header_value("Brenvold-Device-Uuid") : user;
  }

  /// The record of a shared device whose headers identify it; none for any other request.
  Json* sharedDevice(const httplib::Request& req) {
    Json* entry = deviceEntry(req);
    if (!entry) return nullptr;
    Json& device = (*entry)["device"];
    const std::string status = text(device, "sharedDeviceStatus");
    // A missing status counts like NOT_SHARED. The result points at the inner device record, not
    // at its entry, and holds while the mutex is held and the list of devices is unchanged.
    return status.empty() || status == "NOT_SHARED" ? nullptr : &device;
  }

  /// Makes a shared device the device of the session's user, until a logout with its headers.
  void bindSharedDevice(Json& device, const std::string& token) {
    // at() throws for an unknown token, so the session has to be stored before the device is bound
    // to it.
    const std::string& userUuid = sessions.at(token);
    // Binding again replaces the remembered token. The session it named before stays open; a
    // logout with the device's headers ends the one remembered last.
    sharedDeviceSessions[text(device, "uuid")] = token;
    device["user"] = userUuid;
    device["userName"] = text(userRecord(userUuid), "name");
    device["sharedDeviceStatus"] = "SHARED_USER_LOGGED_IN";
  }

  /// A single sign-on's web pages carry no device headers: the server learns who signed in on a
  /// shared device from the first request that carries both the user's session and the device's headers.
  void learnSharedDeviceUser(const httplib::Request& req) {
    // Tested before the lock is taken, so requests that lack one of the two headers do not wait
    // for the mutex here.
    if (!req.has_header("Brenvold-Device-Key") || !req.has_header("Cookie")) return;
    // This runs before routing, when no handler of the request holds the mutex. It is released on
    // return, so the handler can take it afterwards.
    std::lock_guard lock(mutex);
    const auto session = openSession(req);
    if (session == sessions.end()) return;
    Json* device = sharedDevice(req);
    if (!device) return;
    const auto bound = sharedDeviceSessions.find(text(*device, "uuid"));
    // Already bound to this very session: returning here keeps the revision steady, so answers
    // kept for it are not thrown away by each further request.
    if (bound != sharedDeviceSessions.end() && bound->second == session->first) return;
    bindSharedDevice(*device, session->first);
    data.changedBesideCatalog();
  }

  /// Whether the device is bound to the user, or is the enrolled device that asked itself.
  bool ownsDevice(const std::string& userUuid, const std::string& deviceUuid) {
    // An empty device uuid is answered without a search, and an unbound device belongs to nobody.
    const Json* entry = deviceUuid.empty() ? nullptr : data.find("devices", deviceUuid, "/device/uuid");
    if (!entry || entry->value("unbound", false)) return false;
    const std::string user = text(entry->value("device", Json::object()), "user");
    // A device d1 without a user is owned by the caller "device:d1" alone. Once it has a user,
    // that user owns it and the "device:d1" form no longer matches.
    return user.empty() ? userUuid == "device:" + deviceUuid : user == userUuid;
  }

  // A users entry holds the public record under "user", with the password and pending terms beside
  // it, hence the nested pointer.
  Json* account(const std::string& userUuid) { return data.find("users", userUuid, "/user/uuid"); }

  Json userRecord(const std::string& userUuid) {
    const Json* entry = account(userUuid);
    // Gives a copy, or an empty object for an unknown user, so text() on a name from it is then
    // empty. The "user" member is certain to exist here because the search matched a uuid inside
    // it.
    return entry ? (*entry)["user"] : Json::object();
  }

  std::string organizationUuid() { return text(data["organization"]["organization"], "uuid"); }

  // --- routing -----------------------------------------------------------------------------------

  void on(const std::string& method, const std::string& pattern, Access access, Route route,
          Change change = Change::data) {
    auto handler = [this, access, route = std::move(route)](const httplib::Request& req, httplib::Response& res) {
      // Held until the route has returned, so routes added with on() run one at a time. The lock
      // is exclusive for GET too, since finding a device's user and several GET routes write to
      // the state.
      std::lock_guard lock(mutex);
      Call call{req, res, {}};
      if (access == Access::signedIn) {
        call.userUuid = sessionUser(req);
        // The session is asked first. A device key is checked and its request counted just when no
        // session names a user.
        if (call.userUuid.empty()) call.userUuid = deviceUser(req);
        if (call.userUuid.empty()) return sendError(call, 401, "Not signed in");
      }
      route(call);
    };
    registerHandler(method, pattern, std::move(handler), change);
  }

  /// Serves `handler` for `method` on `pattern` and lists it for the "Allow" header of 405 answers.
  void registerHandler(const std::string& method, const std::string& pattern, httplib::Server::Handler handler,
                       Change change = Change::data) {
    // GET handlers stay unwrapped and so leave both revision counters as they are.
    if (method != "GET") {
      // Raised once the change is made and before it is answered.
      handler = [this, change, route = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        route(req, res);
        // The route has released the mutex by now. Locking before the call would make a route that
        // locks it itself wait for its own thread. The counters are raised without looking at the
        // status, so a refused request raises them too; a route that throws skips this part.
        std::lock_guard lock(mutex);
        if (change == Change::besideCatalog)
          data.changedBesideCatalog();
        else
          data.changed();
        // The change may have touched the organization's serverVersion, which later requests read
        // from the snapshot.
        renewBeforeRouting();
      };
    }
    httplib::Server& http = server->http();
    // The library tries the patterns of a method in the order they were added and takes the first
    // that matches. Fixed paths such as "/apps/baseInfo" therefore have to be added before
    // patterns such as "/apps/{uuid}".
    if (method == "GET")
      http.Get(pattern, handler);
    else if (method == "POST")
      http.Post(pattern, handler);
    else if (method == "PUT")
      http.Put(pattern, handler);
    else if (method == "DELETE")
      http.Delete(pattern, handler);
    // The list is filled before the server listens and just read afterwards, which is why
    // allowedMethods needs no lock.
    routes.emplace_back(method, std::regex(pattern));
  }

  /// The methods served on `path`, as the "Allow" header lists them; empty for an unknown path.
  std::string allowedMethods(const std::string& path) const {
    // For a path with a GET and a PUT route this gives "GET, HEAD, PUT": HEAD is listed wherever
    // GET is, and the order is that of the loop.
    std::string allowed;
    for (const char* method : {"GET", "HEAD", "POST", "PUT", "DELETE"}) {
      const std::string routed = std::string(method) == "HEAD" ? "GET" : method;  // the library serves HEAD as GET
      const bool served = std::any_of(routes.begin(), routes.end(), [&](const auto& route) {
        return route.first == routed && std::regex_match(path, route.second);
      });
      if (served) allowed += (allowed.empty() ? "" : ", ") + std::string(method);
    }
    return allowed;
  }

  /// Answers without a body: no route for the method (405 when the path has others), refused requests.
  void completeError(const httplib::Request& req, httplib::Response& res) const {
    // A route that refused a request has already written its own message, which must not be
    // replaced by a general one.
    if (!res.body.empty()) return;
    // The library reports a known path with a wrong method as 404 too. The routes list tells the
    // two apart, and the status has to change before the message is chosen below.
    if (res.status == 404) {
      const std::string allowed = allowedMethods(req.path);
      if (!allowed.empty()) {
        res.status = 405;
        res.set_header("Allow", allowed);
      }
    }
    const char* message = res.status == 400   ? "Bad request"
                          : res.status == 404 ? "Not found"
                          : res.status == 405 ? "Method not allowed"
                          : res.status == 408 ? "Request not received in time"
                          : res.status == 413 ? "Request body too large"
                          : res.status == 414 ? "Request line too long"
                          : res.status == 431 ? "Request header fields too large"
                          : res.status == 503 ? "Too many request bodies at once, try again"
                                              : "Request failed";
    sendError(req, res, res.status, message);
  }

  void logAnswer(const httplib::Request& req, const httplib::Response& res) {
    // A line reads like "GET /brenvold/api/v1/settings -> 200". The path in the request comes
    // without its query.
    options.requestLog(req.method + ' ' + req.path + " -> " + std::to_string(res.status) + '\n');
  }

  /// Faults and latency come before routing; every answer carries the server version.
  httplib::Server::HandlerResponse beforeRouting(const httplib::Request& req, httplib::Response& res) {
    // The observer comes first, so it also hears of requests that a fault will answer.
    if (options.requestObserver) options.requestObserver(req.method + ' ' + req.path);
    // The delay runs without a lock, so waiting requests do not hold up one another's access to
    // the data.
    if (options.latency.count() > 0) std::this_thread::sleep_for(options.latency);
    // This local pointer also keeps alive the rule that "fault" will point to.
    const auto facts = currentBeforeRouting();
    const FaultRule* fault = nullptr;
    for (const auto& rule : facts->faults) {
      // Rules that change a finished body are left for afterRouting. Of the others the first one
      // that applies wins, so the order in which they were added matters.
      const bool afterRouting = rule.kind == FaultRule::Kind::padded || rule.kind == FaultRule::Kind::replacedBody;
      if (!afterRouting && rule.applies(req.method, req.path)) {
        fault = &rule;
        break;
      }
    }
    // Set ahead of the fault branch, so injected answers carry the version as well.
    if (!facts->version.empty()) res.set_header("X-Brenvold-Version", facts->version);
    if (!fault) {
      // Must come before earlyAnswer: an answer given there ends the request, and the device's new
      // user would otherwise not be learned from it.
      learnSharedDeviceUser(req);
      return earlyAnswer && earlyAnswer(req, res) ? httplib::Server::HandlerResponse::Handled
                                                  : httplib::Server::HandlerResponse::Unhandled;
    }
    // The request's body is still unread here: the connection must not carry another request.
    res.set_header("Connection", "close");
    switch (fault->kind) {
      case FaultRule::Kind::status:
        sendError(req, res, fault->status, "Injected fault");
        break;
      case FaultRule::Kind::malformedBody:
        res.status = 200;
        // The JSON stops in the middle of a record while the status says 200, so a client gets
        // past its status check and fails in its parser.
        res.set_content(R"({"total":1,"status":"OK","results":[{"uuid":)", "application/json; charset=utf-8");
        break;
      case FaultRule::Kind::dropConnection:
        // Announces a body and writes none of it: the client sees the connection end mid-answer.
        res.set_content_provider(256, "application/json",
                                 [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        break;
      case FaultRule::Kind::redirect:
        res.status = fault->status;
        res.set_header("Location", fault->location);
        break;
      // The loop above has skipped these two kinds; they are listed so that the switch names each
      // kind handled in this file.
      case FaultRule::Kind::padded:
      case FaultRule::Kind::replacedBody:
        break;
    }
    // Tells the library that the response is filled, so no route runs and the state stays
    // unchanged by this request.
    return httplib::Server::HandlerResponse::Handled;
  }

  /// Replaces or pads the body of an answer that a rule names. (The library has set the head's
  /// "Content-Length" by now: it follows the body.)
  void afterRouting(const httplib::Request& req, httplib::Response& res) {
    const auto facts = currentBeforeRouting();
    bool changed = false;
    // Several body rules can work on one answer, in the order they were added. Replacing a body
    // with "{}" and then padding it to 10 gives "{}" and eight spaces.
    for (const auto& rule : facts->faults) {
      const bool bodyRule = rule.kind == FaultRule::Kind::padded || rule.kind == FaultRule::Kind::replacedBody;
      if (!bodyRule || !rule.applies(req.method, req.path)) continue;
      // Needed once, before the first change. If the provider cannot deliver, the answer goes out
      // as it was.
      if (!changed && !takeProvidedBody(res)) return;
      changed = true;
      if (rule.kind == FaultRule::Kind::replacedBody) {
        res.body = *rule.body;
      } else if (res.body.size() < rule.paddedSize) {
        // JSON allows blanks after its value, so a padded JSON answer still parses. A body that
        // already has the wanted size or more is left alone.
        res.body.append(rule.paddedSize - res.body.size(), ' ');
      }
    }
    if (changed && res.has_header("Content-Length")) {
      // set_header adds a second value instead of replacing the first, so the old length has to go
      // before the new one is set.
      res.headers.erase("Content-Length");
      res.set_header("Content-Length", std::to_string(res.body.size()));
    }
  }

  /// Moves an answer written by a content provider (kept and resource answers) into its body, so
  /// that a rule pads or replaces what the client would have got; false when the provider fails.
  /// (The library sends a body that is not empty in place of the provider.)
  static bool takeProvidedBody(httplib::Response& res) {
    // Without a provider the answer is already in the body, even when that body is empty.
    if (!res.content_provider_) return true;
    std::string body;
    body.reserve(res.content_length_);
    httplib::DataSink sink;
    sink.write = [&body](const char* bytes, std::size_t length) {
      body.append(bytes, length);
      return true;
    };
    sink.is_writable = [] { return true; };
    // A provider may write just a part at each call, so it is asked again from the present offset
    // until the announced length is reached.
    while (body.size() < res.content_length_) {
      const std::size_t offset = body.size();
      // A call that succeeds but adds nothing would repeat forever, so it counts as a failure. The
      // provider of a dropConnection fault returns false and ends here too, which leaves its
      // broken answer in place.
      if (!res.content_provider_(offset, res.content_length_ - offset, sink) || body.size() == offset) return false;
    }
    // The response is touched only after a complete read; on failure its provider and length are
    // still set.
    res.body = std::move(body);
    res.content_provider_ = nullptr;
    res.content_length_ = 0;
    return true;
  }

  std::string baseUrlText() const {
    // Uses the port of the last successful start, so the links have to wait until the server
    // listens.
    return std::string(tls ? "https://" : "http://") + options.host + ":" + std::to_string(port);
  }

  void installRoutes();
  void securityRoutes();
  void accountRoutes();
  void deviceRoutes();
  void catalogRoutes();
  void educationRoutes();

  // Collections of plain records served with list, read, create, update and delete.
  void crudRoutes(const std::string& path, const std::string& collection,
                  const std::function<void(Call&, Json&, const Json*)>& complete);

  bool outsideTimetable(const Json& lesson);
};

// --- security interface --------------------------------------------------------------------------

void DemoServer::Impl::securityRoutes() {
  on(
      "POST", "/vizaz/security/rest/auth/login", Access::open,
      [this](Call& call) {
        auto body = objectBody(call);
        if (!body) return;
        const std::string userName = text(*body, "userName");
        const std::string email = text(*body, "email");
        const std::string password = text(*body, "password");
        const std::string orgaName = text(*body, "orgaName");
        // Which organisation each password login named (none: absent), for the tests.
        data["loginOrganizations"].push_back(body->contains("orgaName") ? Json(orgaName) : Json(nullptr));
        Json* entry = nullptr;
        for (auto& candidate : data["users"]) {
          const Json& user = candidate["user"];
          // A user name that is sent decides alone. The e-mail address is compared just when the
          // name is empty, and an empty address matches nobody.
          if ((!userName.empty() && text(user, "name") == userName) ||
              (userName.empty() && !email.empty() && text(user, "email") == email)) {
            entry = &candidate;
            break;
          }
        }
        const Json& organization = data["organization"]["organization"];
        // A login may leave out the organisation; one that names it must give its uniqueName
        // exactly.
        const bool organizationMatches = orgaName.empty() || orgaName == text(organization, "uniqueName");
        // An invited user has no password of their own until the invitation is accepted.
        if (!entry || !organizationMatches || !sameSecret(text(*entry, "password"), password) ||
            (*entry)["user"].value("locked", false) || !(*entry)["user"].value("activated", true)) {
          // An unknown user, a wrong organisation, a wrong password, a locked account and one not
          // yet activated get the same answer. A record without "locked" or "activated" counts as
          // unlocked and activated.
          return sendError(call, 401, "Bad credentials");
        }
        // Terms that are still pending must come back accepted in this login.
        Json& pending = (*entry)["pendingTerms"];
        // operator[] creates a null member when the entry has none; it is made a list so that the
        // loop below finds nothing to accept.
        if (!pending.is_array()) pending = Json::array();
        const Json accepted = body->value("acceptedTerms", Json::array());
        Json open = Json::array();
        for (const auto& term : pending) {
          // Both type and version have to agree: accepting version 1 leaves a pending version 2
          // open. Two terms without a version agree, because both give null.
          const bool isAccepted =
              accepted.is_array() && std::any_of(accepted.begin(), accepted.end(), [&](const Json& a) {
                return a.is_object() && text(a, "action") == "ACCEPT" && text(a, "type") == text(term, "type") &&
                       a.value("version", Json()) == term.value("version", Json());
              });
          if (!isAccepted) open.push_back(term);
        }
        // Returned before a session exists, and the pending list is left untouched. A login that
        // accepts one of two terms is therefore not remembered: the next one has to accept both.
        if (!open.empty()) {
          return sendJson(call.response, 451, {{"message", "The terms of use must be accepted"}, {"terms", open}});
        }
        pending = Json::array();
        const std::string token = randomHex(24);
        // Has to precede the binding of a shared device, which looks up the user by this token.
        sessions[token] = text((*entry)["user"], "uuid");
        // A shared device is now the device of the user who signed in on it.
        if (Json* device = sharedDevice(call.request)) bindSharedDevice(*device, token);
        // HttpOnly keeps the cookie from page scripts. Secure is added just with TLS, since
        // clients do not send such a cookie back over plain HTTP.
        call.response.set_header("Set-Cookie",
                                 kSessionCookie + "=" + token + "; Path=/; HttpOnly" + (tls ? "; Secure" : ""));
        sendJson(call.response, 200, {{"message", "Login successful"}});
      },
      Change::besideCatalog);

  on(
      "POST", "/vizaz/security/rest/auth/logout", Access::open,
      [this](Call& call) {
        const std::string cookies = call.request.get_header_value("Cookie");
        // The route is open, so a logout without a live session still answers 200. Looking for the
        // whole pair in the header is enough because the tokens made here are 48 characters long,
        // so none is the beginning of another.
        for (auto it = sessions.begin(); it != sessions.end();) {
          if (cookies.find(kSessionCookie + "=" + it->first) != std::string::npos)
            it = sessions.erase(it);
          else
            ++it;
        }
        // Logging out from a shared device ends the session its user signed in with there.
        if (Json* device = sharedDevice(call.request)) {
          if (auto signedIn = sharedDeviceSessions.find(text(*device, "uuid"));
              signedIn != sharedDeviceSessions.end()) {
            // Covers a logout that carries the device headers but no cookie. If the loop above has
            // removed the session already, erasing it by its key does nothing.
            sessions.erase(signedIn->second);
            sharedDeviceSessions.erase(signedIn);
          }
          // Without a user the device identifies itself as "device:" and its uuid again, until
          // somebody signs in on it.
          device->erase("user");
          device->erase("userName");
          (*device)["sharedDeviceStatus"] = "SHARED_USER_NOT_LOGGED_IN";
        }
        // Max-Age=0 makes the client drop its cookie at once.
        call.response.set_header("Set-Cookie", kSessionCookie + "=; Path=/; Max-Age=0");
        sendJson(call.response, 200, {{"message", "Logged out"}});
      },
      Change::besideCatalog);

  on("GET", "/vizaz/system/security/currentAuthorization", Access::signedIn, [this](Call& call) {
    const Json* entry = account(call.userUuid);
    // A device that nobody is signed in on (a shared one between users) speaks for its organisation alone.
    const bool deviceAlone = !entry && call.userUuid.rfind("device:", 0) == 0;
    // A device can name a user who has no account entry. That is a 404, unlike the device without
    // a user, which gets an answer with empty roles and permissions.
    if (!entry && !deviceAlone) return sendError(call, 404, "No user for this device");
    const Json& organization = data["organization"];
    Json answer = {{"organization", organization["organization"]},
                   {"roles", entry ? entry->value("roles", Json::array()) : Json::array()},
                   {"permissions", entry ? entry->value("permissions", Json::array()) : Json::array()},
                   {"licenseInfos", organization.value("licenseInfos", Json::object())},
                   {"activeFeatureToggles", organization.value("activeFeatureToggles", Json::array())},
                   {"serverFeatures", organization.value("serverFeatures", Json::array())}};
    // The "user" member is left out for a device alone, which lets the client tell the two answers
    // apart.
    if (entry) answer["user"] = (*entry)["user"];
    sendJson(call.response, 200, answer);
  });

  on("GET", "/vizaz/security/rest/groups/" + kUuid, Access::signedIn, [this](Call& call) {
    const Json* group = data.find("groups", call.match(1));
    if (!group) return sendError(call, 404, "No group " + call.match(1));
    sendJson(call.response, 200, *group);
  });
  on("PUT", "/vizaz/security/rest/groups/" + kUuid, Access::signedIn, [this](Call& call) {
    Json* group = data.find("groups", call.match(1));
    if (!group) return sendError(call, 404, "No group " + call.match(1));
    // The body is the whole new group: members it leaves out are gone afterwards. The uuid comes
    // from the path, whatever the body says.
    auto body = objectBody(call);
    if (!body) return;
    (*body)["uuid"] = call.match(1);
    (*body)["modifiedDate"] = static_cast<double>(nowMillis()) / 1000.0 - 978307200.0;
    *group = std::move(*body);
    sendJson(call.response, 200, *group);
  });

  // Invitations: the one-time password of the link opens them; no session is needed.
  on("GET", "/vizaz/security/rest/users/" + kUuid + "/invitations", Access::open, [this](Call& call) {
    const Json* invitation = data.find("invitations", call.match(1), "/userUuid");
    // An unknown invitation and a wrong password get the same 404. The first invitation stored for
    // the user is the one compared here.
    if (!invitation || !sameSecret(text(*invitation, "password"), call.request.get_param_value("password"))) {
      return sendError(call, 404, "The invitation is expired");
    }
    sendJson(call.response, 200, {{"user", userRecord(call.match(1))}});
  });
  on("PUT", "/vizaz/security/rest/users/" + kUuid + "/invitations", Access::open, [this](Call& call) {
    auto body = objectBody(call);
    if (!body) return;
    Json& invitations = data["invitations"];
    // Looks for user and password together, so when a user has several invitations each of them
    // can be used with its own password.
    const auto invitation = std::find_if(invitations.begin(), invitations.end(), [&](const Json& i) {
      return text(i, "userUuid") == call.match(1) && sameSecret(text(i, "password"), text(*body, "oldPassword"));
    });
    Json* entry = account(call.match(1));
    // Both the invitation and the account must exist before the password rules are looked at; up
    // to the end of those checks nothing has been changed.
    if (invitation == invitations.end() || !entry) return sendError(call, 404, "The invitation is expired");
    const std::string newPassword = text(*body, "newPassword");
    const Json policy = data["organization"]["organization"].value("passwordPolicy", Json::object());
    // Without a policy a password needs 8 characters and no digits. "abc12" has 5, so the answer
    // is 422 with "The password needs at least 8 characters".
    const auto minimumLength = policy.value("minimumPasswordLength", 8);
    const auto minimumDigits = policy.value("minimumNumbersOfDigits", 0);
    const auto digits =
        std::count_if(newPassword.begin(), newPassword.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (static_cast<long>(newPassword.size()) < minimumLength || digits < minimumDigits) {
      // Adds the plural ending for counts other than 1: "1 digit", "2 digits".
      const auto counted = [](long count, const std::string& noun) {
        return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
      };
      std::string needs = "The password needs at least " + counted(minimumLength, "character");
      // Digits are mentioned just when the policy asks for some; the text names the full rule, not
      // the part that was missed.
      if (minimumDigits > 0) needs += " and " + counted(minimumDigits, "digit");
      return sendJson(call.response, 422, {{"message", needs}});
    }
    Json& user = (*entry)["user"];
    for (const char* key : {"givenName", "surname", "email"}) {
      // Empty or missing texts keep what the record already has.
      if (!text(*body, key).empty()) user[key] = text(*body, key);
    }
    // The body calls it "username", while the record keeps the login name under "name", where the
    // login looks for it.
    if (!text(*body, "username").empty()) user["name"] = text(*body, "username");
    user["activated"] = true;
    (*entry)["password"] = newPassword;
    // Makes the invitation's password work once. A password refused above returns earlier, so the
    // invitation can be tried again.
    invitations.erase(invitation);
    sendJson(call.response, 200, {{"user", user}});
  });
}

// --- accounts and settings -----------------------------------------------------------------------

void DemoServer::Impl::accountRoutes() {
  on("POST", kApi + "/usergroup", Access::signedIn, [this](Call& call) {
    auto body = objectBody(call);
    if (!body) return;
    const Json values = body->value("values", Json());
    // A missing "values" member gives null and is refused here in the same way as one of the wrong
    // type.
    if (!values.is_array()) return sendError(call, 400, "\"values\" must be a list of uuids");
    Json results = Json::array();
    // Results follow the order asked. Values that are no text and uuids of nobody are left out, so
    // the list can be shorter than the question.
    for (const auto& value : values) {
      if (!value.is_string()) continue;
      // Users are searched before groups, so a uuid found in both is reported as a user.
      if (const Json* entry = account(value)) {
        // A person by given name and surname, as the organisation knows them; else by login.
        const Json& user = (*entry)["user"];
        const std::string given = text(user, "givenName"), surname = text(user, "surname");
        // Both parts are needed for the full name: a given name without a surname falls back to
        // the login name.
        const std::string name = given.empty() || surname.empty() ? text(user, "name") : given + " " + surname;
        results.push_back({{"uuid", value}, {"name", name}, {"type", "USER"}});
      } else if (const Json* group = data.find("groups", value)) {
        results.push_back({{"uuid", value}, {"name", text(*group, "name")}, {"type", "GROUP"}});
      }
    }
    sendList(call, std::move(results));
  });

  on("GET", kApi + "/settings", Access::signedIn,
     [this](Call& call) { sendList(call, Json::array({data["settings"].value("server", Json::object())})); });
  // Asked before login, to offer the organisation's single sign-on.
  on("GET", kApi + "/settings/customLoginSettings", Access::open, [this](Call& call) {
    // Sent as the bare object, without the list envelope that the neighbouring settings routes
    // use.
    sendJson(call.response, 200, data["settings"].value("customLoginSettings", Json::object()));
  });
  on("GET", kApi + "/settings/" + kUuid, Access::signedIn, [this](Call& call) {
    Json results = Json::array();
    // Other setting names are not an error: they give an empty list with status 200.
    if (call.match(1) == "LESSON_SCHEDULE") results.push_back(data["settings"].value("lessonSchedule", Json::object()));
    sendList(call, std::move(results));
  });
}

// --- devices, push devices and file shares -------------------------------------------------------

void DemoServer::Impl::deviceRoutes() {
  // An enrolled device that no app is bound to yet: the app takes its uuid and key.
  on("GET", kApi + "/devices/unbounded", Access::signedIn, [this](Call& call) {
    const std::string platform = call.request.get_param_value("platform");
    Json results = Json::array();
    for (auto& entry : data["devices"]) {
      Json& device = entry["device"];
      // An empty platform in the query accepts every platform.
      if (!entry.value("unbound", false) || (!platform.empty() && text(device, "platform") != platform)) continue;
      // From here on deviceEntry accepts the device's key, and a further call will pass this
      // device over.
      entry["unbound"] = false;
      device["user"] = call.userUuid;
      device["userName"] = text(userRecord(call.userUuid), "name");
      device["boundApp"] = "Brenvold";
      // The password is put beside the device record, in the same shape as the stored entry, and
      // is what the app has to send as its device key.
      results.push_back({{"device", device}, {"devicePassword", entry["devicePassword"]}});
      // One device is handed out per call; the next call takes the next unbound one, or gets an
      // empty list.
      break;
    }
    sendList(call, std::move(results));
  });

  // Answers 404 for an unknown device before the route runs, so the wrapped routes need no check
  // of their own.
  const auto withDevice = [this](Route route) {
    return [this, route = std::move(route)](Call& call) {
      if (!data.find("devices", call.match(1), "/device/uuid"))
        return sendError(call, 404, "No device " + call.match(1));
      route(call);
    };
  };
  // Dereferences the search result unchecked, so it may be used only inside withDevice. The mutex
  // is held from that check to the end of the route, so the device cannot vanish in between.
  const auto deviceOf = [this](Call& call) -> Json& {
    return (*data.find("devices", call.match(1), "/device/uuid"))["device"];
  };

  // Comes after "/devices/unbounded", which this pattern would match as well.
  on("GET", kApi + "/devices/" + kUuid, Access::signedIn,
     withDevice([deviceOf](Call& call) { sendOne(call, deviceOf(call)); }));
  on("PUT", kApi + "/devices/" + kUuid, Access::signedIn, withDevice([deviceOf](Call& call) {
       auto body = objectBody(call);
       if (!body) return;
       Json& device = deviceOf(call);
       // Merges into the properties: names that are not sent keep their values. Texts are stored
       // as they are and other values as their JSON text, so true becomes "true" and 5 becomes
       // "5".
       for (const auto& [key, value] : body->items())
         device["properties"][key] = value.is_string() ? value.get<std::string>() : value.dump();
       device["modificationDate"] = nowMillis();
       sendOne(call, device);
     }));
  on("PUT", kApi + "/devices/" + kUuid + "/refresh", Access::signedIn, withDevice([deviceOf](Call& call) {
       deviceOf(call)["lastConnectionDate"] = nowMillis();
       sendList(call, Json::array());
     }));
  on("POST", kApi + "/devices/" + kUuid + "/policy/refreshes", Access::signedIn, withDevice([](Call& call) {
       // Changes nothing in the state. It reports success at once and repeats the type asked for,
       // or FULL_POLICY_CHANGE when none was sent.
       auto body = objectBody(call);
       if (!body) return;
       sendOne(call, {{"refreshType", body->value("refreshType", "FULL_POLICY_CHANGE")}, {"success", true}});
     }));
  on("GET", kApi + "/devices/" + kUuid + "/installedApps", Access::signedIn,
     withDevice([deviceOf](Call& call) { sendList(call, deviceOf(call).value("installedApps", Json::array())); }));
  on("POST", kApi + "/devices/" + kUuid + "/actions", Access::signedIn, withDevice([this](Call& call) {
       auto body = objectBody(call);
       if (!body) return;
       // The server's members are set after the body is taken over, so a client cannot choose the
       // uuid, state or creator of an action.
       Json action = std::move(*body);
       action["uuid"] = newUuid();
       action["state"] = "PENDING";
       action["creationDate"] = nowMillis();
       action["createdByUuid"] = call.userUuid;
       action["createdBy"] = text(userRecord(call.userUuid), "name");
       // Actions are collected in the device's entry, beside the device record, so reading the
       // device does not show them. The list comes into being with the first action.
       data.find("devices", call.match(1), "/device/uuid")->operator[]("actions").push_back(action);
       sendOne(call, action);
     }));

  // Push devices answer in the older envelope, which needs total, status, message and results.
  const auto storePushDevice = [this](Call& call, Json body, const std::string& uuid) {
    // Set after the body is read, so the uuid and the owner do not depend on what the client sent.
    body["uuid"] = uuid;
    body["user"] = call.userUuid;
    // An existing record is replaced as a whole, not merged; otherwise the new one is appended.
    if (Json* existing = data.find("pushDevices", uuid))
      *existing = body;
    else
      data["pushDevices"].push_back(body);
    sendOne(call, body);
  };
  // Both spellings are served because a pattern has to match the complete path, and one without
  // the final slash would miss the other.
  for (const std::string& path : {kApi + "/push/devices", kApi + "/push/devices/"}) {
    on(
        "POST", path, Access::signedIn,
        [storePushDevice](Call& call) {
          if (auto body = objectBody(call)) storePushDevice(call, std::move(*body), newUuid());
        },
        Change::besideCatalog);
  }
  on(
      "PUT", kApi + "/push/devices/" + kUuid, Access::signedIn,
      [this, storePushDevice](Call& call) {
        // An update does not create: an unknown uuid is a 404, and a new registration has to go
        // through POST, which makes its own uuid.
        if (!data.find("pushDevices", call.match(1))) return sendError(call, 404, "No push device " + call.match(1));
        if (auto body = objectBody(call)) storePushDevice(call, std::move(*body), call.match(1));
      },
      Change::besideCatalog);
  on("GET", kApi + "/push/devices/" + kUuid, Access::signedIn, [this](Call& call) {
    const Json* device = data.find("pushDevices", call.match(1));
    if (!device) return sendError(call, 404, "No push device " + call.match(1));
    sendOne(call, *device);
  });

  on("GET", kApi + "/authorizedDevice/filesConfigurations", Access::signedIn,
     [this](Call& call) { sendFilteredList(call, data["filesConfigurations"]); });
}

// --- catalogue -------------------------------------------------------------------------------------

void DemoServer::Impl::crudRoutes(const std::string& path, const std::string& collection,
                                  const std::function<void(Call&, Json&, const Json*)>& complete) {
  // Drops the plural "s" for the error texts: "apps" gives "app" and "lessonTemplates" gives
  // "lessonTemplate".
  const std::string noun = collection.substr(0, collection.size() - 1);
  on("GET", path, Access::signedIn, [this, collection](Call& call) { sendFilteredList(call, data[collection]); });
  on("GET", path + "/" + kUuid, Access::signedIn, [this, collection, noun](Call& call) {
    const Json* record = data.find(collection, call.match(1));
    if (!record) return sendError(call, 404, "No " + noun + " " + call.match(1));
    sendOne(call, *record);
  });
  on("POST", path, Access::signedIn, [this, collection, complete](Call& call) {
    auto body = objectBody(call);
    if (!body) return;
    (*body)["uuid"] = newUuid();
    // A null third argument marks a creation. The callback edits the body in place, fills in what
    // the server owns, and refuses by sending an error itself.
    complete(call, *body, nullptr);
    // The status is the callback's way to report a refusal. At 400 or above its answer stands and
    // nothing is stored.
    if (call.response.status >= 400) return;
    data[collection].push_back(*body);
    sendOne(call, *body);
  });
  on("PUT", path + "/" + kUuid, Access::signedIn, [this, collection, noun, complete](Call& call) {
    Json* record = data.find(collection, call.match(1));
    if (!record) return sendError(call, 404, "No " + noun + " " + call.match(1));
    auto body = objectBody(call);
    if (!body) return;
    (*body)["uuid"] = call.match(1);
    // The callback sees the new body and the stored record side by side. It must not add to or
    // remove from this collection, because that would leave the record's address dangling.
    complete(call, *body, record);
    // Until this point just the separate body was edited, so a refused update leaves the stored
    // record as it was.
    if (call.response.status >= 400) return;
    *record = std::move(*body);
    sendOne(call, *record);
  });
  on("DELETE", path + "/" + kUuid, Access::signedIn, [this, collection, noun](Call& call) {
    Json& records = data[collection];
    // Erasing needs an iterator, which data.find does not give, so the search is written out here.
    const auto it =
        std::find_if(records.begin(), records.end(), [&](const Json& r) { return text(r, "uuid") == call.match(1); });
    if (it == records.end()) return sendError(call, 404, "No " + noun + " " + call.match(1));
    records.erase(it);
    // The deleted uuid is the single result, as a plain text in the list.
    sendOne(call, call.match(1));
  });
}

void DemoServer::Impl::catalogRoutes() {
  const auto localized = [](const Json& names, const std::string& locale) {
    if (!names.is_object()) return std::string();
    // Tries the wanted locale, then en_US; the return below falls back to the first name stored.
    // With just {"de_DE": "Karte"} a request for "fr_FR" gets "Karte". Json keeps the order of
    // insertion here, so "first" means first in the data.
    for (const std::string& key : {locale, std::string("en_US")}) {
      if (!text(names, key.c_str()).empty()) return text(names, key.c_str());
    }
    return names.empty() || !names.begin()->is_string() ? std::string() : names.begin()->get<std::string>();
  };
  // Gives the first version with status RELEASE, else the first version at all, else null when
  // there is none. The pointer leads into the app passed in and must not outlive it.
  const auto releaseVersion = [](const Json& app) -> const Json* {
    const Json* chosen = nullptr;
    const auto versions = app.find("versions");
    if (versions == app.end() || !versions->is_array()) return nullptr;
    for (const auto& version : *versions) {
      if (text(version, "releaseStatus") == "RELEASE") return &version;
      if (!chosen) chosen = &version;
    }
    return chosen;
  };

  // Routes below "/apps/" with a fixed second segment come before "/apps/{uuid}".
  on("GET", kApi + "/apps/baseInfo", Access::signedIn, [this, localized, releaseVersion](Call& call) {
    std::optional<RecordFilter> filter;
    if (!readFilter(call, filter)) return;
    const std::string locale = call.request.get_param_value("locale");
    Json results = Json::array();
    // The temporary list lives until the loop ends, so the version pointers taken from its apps
    // hold inside the body.
    for (const auto& app : filtered(data["apps"], filter)) {
      Json info = {
          {"uuid", app["uuid"]}, {"type", app.value("type", "unknown")}, {"defaultName", app.value("defaultName", "")}};
      if (const Json* version = releaseVersion(app)) {
        info["name"] = localized(version->value("name", Json::object()), locale);
        // The icon as a path on this server: the client puts its server URL in front.
        if (version->contains("icon") && (*version)["icon"].contains("link")) {
          const std::string link = text((*version)["icon"], "link");
          const auto scheme = link.find("://");
          const auto path = scheme == std::string::npos ? 0 : link.find('/', scheme + 3);
          info["icon"] = path == std::string::npos ? std::string() : link.substr(path);
        }
        if (text(app, "type") == "WEBCLIP" && version->contains("link")) info["webClipUrl"] = (*version)["link"];
      }
      results.push_back(std::move(info));
    }
    sendList(call, std::move(results));
  });
  on("GET", kApi + "/apps/ios/systemApps", Access::signedIn,
     [this](Call& call) { sendList(call, data["systemApps"]); });

  crudRoutes(kApi + "/apps", "apps", [this](Call& call, Json& app, const Json* existing) {
    if (existing) {
      // The stored creation data win over the body, so an update cannot rewrite when, by whom or
      // for which organisation the app was made.
      for (const char* key : {"creationDate", "createdBy", "organizationUuid"}) {
        if (existing->contains(key)) app[key] = (*existing)[key];
      }
    } else {
      app["organizationUuid"] = organizationUuid();
      app["creationDate"] = nowMillis();
      app["createdBy"] = text(userRecord(call.userUuid), "name");
    }
    app["modificationDate"] = nowMillis();
    app["modifiedBy"] = text(userRecord(call.userUuid), "name");
    if (app.contains("versions") && !app["versions"].is_array())
      return sendError(call, 400, "\"versions\" must be a list");
    // All versions are checked before the first one gets a uuid, so the step below can treat each
    // as an object.
    for (auto& version : app.value("versions", Json::array())) {
      if (!version.is_object()) return sendError(call, 400, "A version must be an object");
    }
    if (app.contains("versions")) {
      for (auto& version : app["versions"]) {
        // A uuid that was sent is kept. This lets a client send back an app it has read without
        // its versions changing identity.
        if (text(version, "uuid").empty()) version["uuid"] = newUuid();
      }
    }
  });

  on("GET", kApi + "/apps/" + kUuid + "/versions", Access::signedIn, [this](Call& call) {
    const Json* app = data.find("apps", call.match(1));
    if (!app) return sendError(call, 404, "No app " + call.match(1));
    sendFilteredList(call, app->value("versions", Json::array()));
  });
  on("GET", kApi + "/apps/" + kUuid + "/versions/" + kUuid, Access::signedIn, [this](Call& call) {
    const Json* app = data.find("apps", call.match(1));
    if (!app) return sendError(call, 404, "No app " + call.match(1));
    for (const auto& version : app->value("versions", Json::array())) {
      if (text(version, "uuid") == call.match(2)) return sendOne(call, version);
    }
    sendError(call, 404, "No version " + call.match(2));
  });
  on("POST", kApi + "/apps/" + kUuid + "/versions/" + kUuid + "/deployments", Access::signedIn, [this](Call& call) {
    const Json* app = data.find("apps", call.match(1));
    const Json* version = nullptr;
    if (app && app->contains("versions") && (*app)["versions"].is_array()) {
      for (const auto& v : (*app)["versions"]) {
        if (text(v, "uuid") == call.match(2)) version = &v;
      }
    }
    // The version is also null when the app is unknown, so after this line both pointers can be
    // used.
    if (!version) return sendError(call, 404, "No version " + call.match(2) + " of app " + call.match(1));
    auto body = objectBody(call);
    if (!body) return;
    Json deployment = std::move(*body);
    const bool native = text(*app, "type") == "NATIVE";
    deployment["versionUuid"] = call.match(2);
    deployment["successful"] = true;
    // A native app is marked for direct download and gets a provider below; another type is
    // recorded with false and an empty provider list.
    deployment["allowDirectDownload"] = native;
    // The extra pair of braces makes a list with one object. With one level fewer, name and type
    // would become two separate two-element lists.
    deployment["deploymentProviders"] =
        native ? Json::array({{{"name", "Device management"}, {"type", "MDM"}}}) : Json::array();
    // Recorded for each accepted request, whether or not an installation follows.
    data["deployments"].push_back(deployment);
    // Device management installs a native app on the caller's own device at once.
    const std::string deviceUuid = text(deployment, "deviceUuid");
    // A device that is not the caller's own gets no installation, and neither does an app that is
    // not native; the client still receives the deployment.
    if (native && ownsDevice(call.userUuid, deviceUuid)) {
      installOnDevice(data, deviceUuid, {call.match(2)}, installHook);
    }
    sendOne(call, deployment);
  });

  // The older clients join this path to a server URL that may end in "/".
  on("GET", "/+brenvold/api/v1/appAutoDeployments", Access::signedIn,
     [this](Call& call) { sendFilteredList(call, data["autoDeployments"]); });

  on("GET", kApi + "/categories", Access::signedIn, [this](Call& call) { sendFilteredList(call, data["categories"]); });
  on("GET", kApi + "/resources/" + kUuid, Access::signedIn, [this](Call& call) {
    const Json* resource = data.find("resources", call.match(1));
    if (!resource) return sendError(call, 404, "No resource " + call.match(1));
    // Works on a copy, so the "file" name is left out of the answer but stays in the state for the
    // content route.
    Json record = *resource;
    record.erase("file");
    sendOne(call, record);
  });
  // Icons and screenshots load without a session, as images do. The file is read without the
  // data's lock, once, and its bytes are shared by every answer that sends them, however slowly
  // their clients read.
  registerHandler(
      "GET", kApi + "/resources/" + kUuid + "/content", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string uuid = req.matches[1].str();
        std::string file, contentType;
        std::filesystem::path folder;
        {
          // A shared lock lets such reads run side by side. It is enough because nothing is
          // written here: as_const picks the const search, which cannot create a missing
          // collection.
          std::shared_lock lock(mutex);
          if (const Json* resource = std::as_const(data).find("resources", uuid)) {
            file = text(*resource, "file");
            contentType = resource->value("contentType", "application/octet-stream");
          }
          // The folder, file name and type are copied out, since nothing of the data may be used
          // once the lock is gone.
          folder = data.folder();
        }
        const auto content = resourceContent(folder, file);
        // An unknown uuid leaves the file name empty, so it ends here together with files that
        // cannot be read.
        if (!content) return sendError(req, res, 404, "No resource " + uuid);
        // The provider's copy of the pointer keeps the bytes alive until the client has read them.
        // It writes from the offset it is given, so it can be called again for the rest.
        res.set_content_provider(content->size(), contentType,
                                 [content](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                   return sink.write(content->data() + offset, length);
                                 });
      });

  on("GET", kApi + "/vpp/tokens", Access::signedIn,
     [this](Call& call) { sendFilteredList(call, data["vpp"].value("tokens", Json::array())); });
  on("GET", kApi + "/vpp/licenses/baseInfo", Access::signedIn, [this](Call& call) {
    Json all = Json::array();
    // Licences are kept as an object from token to list; this route joins the lists of all tokens
    // into one.
    const Json byToken = data["vpp"].value("licenses", Json::object());
    for (const auto& [token, licenses] : byToken.items()) {
      for (const auto& license : licenses) all.push_back(license);
    }
    sendList(call, std::move(all));
  });
  on("GET", kApi + "/vpp/" + kUuid + "/licenses/baseInfo", Access::signedIn, [this](Call& call) {
    const Json licenses = data["vpp"].value("licenses", Json::object());
    // A known token without licences gives an empty list, while an unknown one gives 404.
    if (!licenses.contains(call.match(1))) return sendError(call, 404, "No licence token " + call.match(1));
    sendFilteredList(call, licenses[call.match(1)]);
  });
}

// --- education -----------------------------------------------------------------------------------

/// A desired end outside the school's lesson hours (in UTC, the demo organisation's zone).
bool DemoServer::Impl::outsideTimetable(const Json& lesson) {
  const auto end = lesson.find("desiredEndTime");
  // A lesson without a whole-number end time cannot be outside.
  if (end == lesson.end() || !end->is_number_integer()) return false;
  // -1 marks "no hour read yet", the same value minutesOf gives for an unreadable time, so bad
  // entries are passed over.
  int first = -1, last = -1;
  for (const auto& hour :
       data["settings"].value("lessonSchedule", Json::object()).value("lessonScheduleHours", Json::array())) {
    const int start = minutesOf(text(hour, "startTime")), stop = minutesOf(text(hour, "endTime"));
    // Only the earliest start and the latest end count. With hours 08:00-10:00 and 11:00-12:00 the
    // limits are 480 and 720, and an end at 10:30 is accepted.
    if (start >= 0 && (first < 0 || start < first)) first = start;
    if (stop >= 0 && stop > last) last = stop;
  }
  // Without a readable start and a readable end there is no timetable to break.
  if (first < 0 || last < 0) return false;
  // 1700000000000 ms are 28333333 whole minutes, and the remainder by 1440 is 1333, which is
  // 22:13. Adding 1440 and taking the remainder again keeps times before 1970 in the range 0 to
  // 1439.
  const std::int64_t minuteOfDay = ((end->get<std::int64_t>() / 60000) % 1440 + 1440) % 1440;
  // Both limits are allowed: with a last end of 960 a lesson may end at 16:00, and up to 16:00:59
  // because seconds were cut off.
  return minuteOfDay < first || minuteOfDay > last;
}

void DemoServer::Impl::educationRoutes() {
  on("GET", kApi + "/education", Access::signedIn, [this](Call& call) { sendList(call, data["courses"]); });
  on("GET", kApi + "/education/users/" + kUuid + "/courses", Access::signedIn, [this](Call& call) {
    std::optional<RecordFilter> filter;
    if (!readFilter(call, filter)) return;
    const std::string user = call.match(1);
    Json results = Json::array();
    for (const auto& course : data["courses"]) {
      const Json details = course.value("details", Json::object());
      // Tells whether the user's uuid is in the named list of the course; a missing list counts as
      // empty.
      const auto has = [&](const char* list) {
        const Json members = details.value(list, Json::array());
        return std::find(members.begin(), members.end(), Json(user)) != members.end();
      };
      Json memberTypes = Json::array();
      // A user in both lists gets both types, so a filter on either can find the course.
      if (has("teacherUsers")) memberTypes.push_back("TEACHER");
      if (has("studentUsers")) memberTypes.push_back("STUDENT");
      if (memberTypes.empty()) continue;
      Json candidate = course;  // the membership is matched but not sent
      candidate["memberType"] = memberTypes;
      if (!filter || filter->matches(candidate)) results.push_back(course);
    }
    sendList(call, std::move(results));
  });

  // Plays the public app-store lookup that the teacher console asks for the system apps' icons:
  // an entry with the system app's icon for each known bundle id, in the order asked.
  on("GET", "/demo/appstore/lookup", Access::open, [this](Call& call) {
    Json results = Json::array();
    std::stringstream ids(call.request.get_param_value("bundleId"));
    // "com.a,com.b" is asked as two ids. An id that fits no system app adds nothing, so the result
    // count can be lower than the number of ids.
    for (std::string id; std::getline(ids, id, ',');) {
      for (const auto& app : data["systemApps"]) {
        if (text(app, "bundleId") == id)
          results.push_back({{"bundleId", id}, {"artworkUrl100", app.value("iconUrl", Json())}});
      }
    }
    sendJson(call.response, 200, {{"resultCount", results.size()}, {"results", results}});
  });

  // Written out in full because the answer carries a code under "errors", a member that sendError
  // does not send.
  const auto timetableError = [](Call& call) {
    sendJson(call.response, 400,
             {{"total", 0},
              {"status", "ERROR"},
              {"message", "The lesson ends outside the lesson schedule"},
              {"results", Json::array()},
              {"errors", {{"3222", "The lesson ends outside the lesson schedule"}}}});
  };
  // Fills missing and null members with empty lists. A member of another type gives false, and the
  // callers turn that into a 400; lists filled before it remain in the rejected body, which is not
  // stored.
  const auto ensureLists = [](Json& record, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
      if (!record.contains(key) || record[key].is_null()) record[key] = Json::array();
      if (!record[key].is_array()) return false;
    }
    return true;
  };

  // Actions come before the lesson item routes.
  on("POST", kApi + "/education/lessons/" + kUuid + "/actions", Access::signedIn, [this](Call& call) {
    Json* lesson = data.find("lessons", call.match(1));
    if (!lesson) return sendError(call, 404, "No lesson " + call.match(1));
    auto body = objectBody(call);
    if (!body) return;
    const std::string action = text(*body, "actionType");
    // Copied before the status is overwritten, because the answer reports the old and the new one.
    const std::string before = text(*lesson, "status");
    std::string after;
    // The two permitted steps are PREPARATION to ACTIVE and ACTIVE to FINISHED. Stopping a lesson
    // in preparation or starting a finished one gives 400 and changes nothing.
    if (action == "START" && before == "PREPARATION")
      after = "ACTIVE";
    else if (action == "STOP" && before == "ACTIVE")
      after = "FINISHED";
    else
      return sendError(call, 400, "Cannot " + action + " a lesson in status " + before);
    (*lesson)["status"] = after;
    (*lesson)[after == "ACTIVE" ? "startTime" : "stopTime"] = nowMillis();
    const std::string studentStatus = after == "ACTIVE" ? "ACTIVE" : "INACTIVE";
    for (auto& [student, status] : (*lesson)["students"].items()) {
      // "status" refers into the lesson, so this assignment changes the stored value.
      status = studentStatus;
      (*lesson)["studentInformation"][student]["studentStatus"] = studentStatus;
    }
    if (after == "ACTIVE") {
      // The counter starts at 0 and step 0 is applied at once, so the first read after the start
      // shows step 1.
      lessonSteps[call.match(1)] = 0;
      LessonSimulation::applyStep(data, *lesson, 0);
    } else {
      // A finished lesson no longer moves, so its counter is dropped.
      lessonSteps.erase(call.match(1));
    }
    sendOne(call, {{"actionType", action}, {"oldLessonStatus", before}, {"newLessonStatus", after}});
  });
  // Each read of a running lesson moves its students one step on (LessonSimulation).
  on("GET", kApi + "/education/lessons/" + kUuid, Access::signedIn, [this](Call& call) {
    Json* lesson = data.find("lessons", call.match(1));
    if (!lesson) return sendError(call, 404, "No lesson " + call.match(1));
    // The counter is raised before use. A lesson that was loaded as ACTIVE has no counter yet;
    // operator[] creates it with 0, and its first read applies step 1.
    if (text(*lesson, "status") == "ACTIVE") LessonSimulation::applyStep(data, *lesson, ++lessonSteps[call.match(1)]);
    sendOne(call, *lesson);
  });

  crudRoutes(
      kApi + "/education/lessons", "lessons",
      [this, timetableError, ensureLists](Call& call, Json& lesson, const Json* existing) {
        // A new lesson from a template takes the template's content where it brings none.
        if (const Json* source = existing ? nullptr : data.find("lessonTemplates", text(lesson, "templateUuid"))) {
          for (const char* key :
               {"type", "appUuids", "iosSystemApps", "webLinkUuids", "allowCamera", "allowSafari", "allowAppStore",
                "allowAirDrop", "allowItunes", "allowMessages", "allowKeyboardHelp"}) {
            const bool missing =
                !lesson.contains(key) || lesson[key].is_null() || (lesson[key].is_array() && lesson[key].empty());
            // Missing, null and empty-list members are filled from the template. A false such as
            // "allowCamera": false counts as given and is kept.
            if (missing && source->contains(key)) lesson[key] = (*source)[key];
          }
        }
        // Comes after the template is copied: empty lists filled in earlier would be replaced
        // anyway, and a template's own wrong types are caught here as well.
        if (!ensureLists(lesson, {"appUuids", "iosSystemApps", "webLinkUuids", "generalLessonProblems"})) {
          return sendError(call, 400, "Lesson lists must be lists");
        }
        // Applies to new and changed lessons alike, and before the stored members are put back.
        if (outsideTimetable(lesson)) return timetableError(call);
        if (existing) {
          // The teacher switches the lesson's students active or inactive; who belongs to
          // the lesson and everything the server reports stays the server's.
          const Json wanted = lesson.value("students", Json::object());
          // The students the client sent were set aside above, because this loop puts the stored
          // ones over them.
          for (const char* key : {"ownerUuid", "organizationUuid", "creationDate", "createdBy", "status", "startTime",
                                  "stopTime", "students", "studentInformation", "missingLicenses"}) {
            if (existing->contains(key)) lesson[key] = (*existing)[key];
          }
          if (wanted.is_object()) {
            // Runs over the stored students, so a uuid that the client adds is ignored and one it
            // leaves out keeps its status.
            for (auto& [student, status] : lesson["students"].items()) {
              const std::string state = text(wanted, student.c_str());
              // A value other than the two known ones, or none at all, leaves this student as
              // stored.
              if (state != "ACTIVE" && state != "INACTIVE") continue;
              status = state;
              if (lesson["studentInformation"].contains(student))
                lesson["studentInformation"][student]["studentStatus"] = state;
            }
          }
        } else {
          // The assignments from here on overwrite what the body may hold, so each new lesson
          // begins in PREPARATION with no students until the course adds them.
          lesson["ownerUuid"] = call.userUuid;
          lesson["organizationUuid"] = organizationUuid();
          lesson["status"] = "PREPARATION";
          lesson["creationDate"] = nowMillis();
          lesson["createdBy"] = call.userUuid;
          lesson["students"] = Json::object();
          lesson["studentInformation"] = Json::object();
          lesson["missingLicenses"] = Json::object();
          if (const Json* course = data.find("courses", text(lesson, "courseUuid"))) {
            for (const auto& student : course->value("details", Json::object()).value("studentUsers", Json::array())) {
              if (!student.is_string()) continue;
              lesson["students"][student.get<std::string>()] = "INACTIVE";
              // Built from the lesson as filled so far, so the template's content and the empty
              // lists have to be in place by now.
              lesson["studentInformation"][student.get<std::string>()] =
                  LessonSimulation::preparedStudent(data, lesson, student.get<std::string>());
            }
          } else if (!text(lesson, "courseUuid").empty()) {
            // Naming no course is allowed and gives a lesson without students; naming an unknown
            // one is refused, and the half-filled lesson is not stored.
            return sendError(call, 400, "No course " + text(lesson, "courseUuid"));
          }
        }
        // Set after the template was used, otherwise the default would hide the template's type.
        if (!lesson.contains("type")) lesson["type"] = "REGULAR";
        lesson["modificationDate"] = nowMillis();
        lesson["modifiedBy"] = call.userUuid;
      });

  crudRoutes(kApi + "/education/lesson/templates", "lessonTemplates",
             [this, ensureLists](Call& call, Json& lessonTemplate, const Json* existing) {
               if (!ensureLists(lessonTemplate, {"appUuids", "iosSystemApps", "webLinkUuids"})) {
                 return sendError(call, 400, "Template lists must be lists");
               }
               if (existing) {
                 // The owner and the creation data come from the stored template, so editing one
                 // does not hand it to the editor.
                 for (const char* key : {"ownerUuid", "owner", "organizationUuid", "creationDate", "createdBy"}) {
                   if (existing->contains(key)) lessonTemplate[key] = (*existing)[key];
                 }
               } else {
                 lessonTemplate["ownerUuid"] = call.userUuid;
                 // A copy of the user's record at this moment; later changes to the user do not
                 // reach it.
                 lessonTemplate["owner"] = userRecord(call.userUuid);
                 lessonTemplate["organizationUuid"] = organizationUuid();
                 lessonTemplate["creationDate"] = nowMillis();
                 lessonTemplate["createdBy"] = call.userUuid;
               }
               lessonTemplate["modificationDate"] = nowMillis();
               lessonTemplate["modifiedBy"] = call.userUuid;
             });
}

void DemoServer::Impl::installRoutes() {
  httplib::Server& http = server->http();
  // The library refuses a larger body itself, so the routes do not get to see it.
  http.set_payload_max_length(kMaxBodyBytes);
  server->setPreRoutingHandler(
      [this](const httplib::Request& req, httplib::Response& res) { return beforeRouting(req, res); });
  http.set_post_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { afterRouting(req, res); });
  // Turns an exception from a handler into a 500 in the form that fits the path. Its text is not
  // sent to the client.
  http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, const std::exception_ptr&) {
    sendError(req, res, 500, "Internal error");
  });
  http.set_error_handler([this](const httplib::Request& req, httplib::Response& res) { completeError(req, res); });
  // Paths and statuses only: queries and headers may carry passwords and keys.
  if (options.requestLog) {
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) { logAnswer(req, res); });
  }
  // The order of these groups counts, because the first matching pattern of a method wins: a route
  // added later cannot replace an earlier one for the same path.
  securityRoutes();
  accountRoutes();
  deviceRoutes();
  // The signed-in user of a request: its session's, or its enrolled device's.
  const auto caller = [this](const httplib::Request& req) {
    // Has to be called with the mutex taken whole: it reads the sessions, and deviceUser writes
    // its request counter.
    const auto user = sessionUser(req);
    return user.empty() ? deviceUser(req) : user;
  };
  // The function returned here is kept for beforeRouting, which asks it ahead of the routes once
  // no fault applies.
  earlyAnswer = installLegacyCatalogRoutes(
      {[this](const std::string& method, const std::string& pattern, auto handler) {
         registerHandler(method, pattern, std::move(handler));
       },
       mutex, data, caller, [this](const httplib::Request& req) { return sessionUser(req); }});
  catalogRoutes();
  installInstallRoutes({[this](const std::string& method, const std::string& pattern, auto handler) {
                          registerHandler(method, pattern, std::move(handler));
                        },
                        mutex, data, caller,
                        [this](const httplib::Request& req) {
                          // The header is passed on just when the device's key was right, since
                          // deviceUser gives an empty text otherwise.
                          return deviceUser(req).empty() ? std::string() : req.get_header_value("Brenvold-Device-Uuid");
                        },
                        installHook});
  educationRoutes();
  installWebSignInRoutes({[this](const std::string& method, const std::string& pattern, auto handler) {
                            registerHandler(method, pattern, std::move(handler));
                          },
                          mutex, data, [this] { return baseUrlText(); },
                          [this](const std::string& userUuid) {
                            // Opens the same kind of session as the password login and returns the
                            // cookie text. The sessions are changed without a lock of its own, so
                            // the caller must hold the mutex.
                            const std::string token = randomHex(24);
                            sessions[token] = userUuid;
                            return kSessionCookie + "=" + token + "; Path=/; HttpOnly" + (tls ? "; Secure" : "");
                          }});
}

// --- DemoServer --------------------------------------------------------------------------------

DemoServer::DemoServer(DemoServerOptions options, DemoData data)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(data))) {
  // Runs before the server exists, so no lock is needed. A count of 0 leaves the loaded apps as
  // they are.
  if (impl_->options.generatedAppCount > 0) impl_->data.generateApps(impl_->options.generatedAppCount);
  impl_->data.resolveFileShares(impl_->options.webdavShare, impl_->options.smbShare, impl_->options.smbShareAccount);
}

// The handlers use Impl through a plain pointer, so the server has to stop before Impl is
// destroyed.
DemoServer::~DemoServer() { stop(); }

std::optional<int> DemoServer::start() {
  Impl& d = *impl_;
  // A second call while running changes nothing and gives the same port.
  if (d.server) return d.port;
  // A certificate switches to HTTPS. The flag is set before the routes and links, because the base
  // URL and the Secure mark of the cookies follow it.
  d.tls = !d.options.certificateFile.empty();
  if (d.tls) {
    d.server =
        std::make_unique<platform::server::LoopbackHttpServer>(d.options.certificateFile, d.options.privateKeyFile);
  } else {
    d.server = std::make_unique<platform::server::LoopbackHttpServer>();
  }
  // A restart installs the routes on a new server object; without clearing, the list would hold
  // the old entries as well.
  d.routes.clear();
  d.installRoutes();
  // Requests wait for the lock until the links name the port.
  std::lock_guard lock(d.mutex);
  // On failure the port keeps its earlier value, because the assignment is not reached.
  try {
    // A restart keeps the port, so clients and the links in the state still reach the server.
    d.port = d.server->start(d.options.host, d.port > 0 ? d.port : d.options.port);
    d.startError.clear();
  } catch (const std::runtime_error& error) {
    d.startError = error.what();
    // Dropping the server lets a later call try again; otherwise it would look as if it were
    // running.
    d.server.reset();
    return std::nullopt;
  }
  // Comes after listening, since the base URL needs the port that start returned. On a restart the
  // prefixes replaced before are gone, and the old links still fit because the port is kept.
  d.data.resolveLinks(baseUrl());
  d.data.changed();
  // Needed here because the snapshot starts empty: without it the first answers would lack the
  // version and the faults given in the options.
  d.renewBeforeRouting();
  return d.port;
}

std::string DemoServer::startError() const { return impl_->startError; }

void DemoServer::stop() {
  Impl& d = *impl_;
  if (!d.server) return;
  // Called without the mutex, since requests still running may need it to finish. The data,
  // sessions and port stay, so a later start carries on with them.
  d.server->stop();
  d.server.reset();
}

int DemoServer::port() const { return impl_->port; }

std::string DemoServer::baseUrl() const { return impl_->baseUrlText(); }

void DemoServer::addFault(FaultRule rule) {
  std::lock_guard lock(impl_->mutex);
  // Added at the end, so a rule of the same stage added earlier is met first.
  impl_->options.faults.push_back(std::move(rule));
  // Requests read the rules from the snapshot alone; without the renewal the new rule would have
  // no effect yet.
  impl_->renewBeforeRouting();
}

void DemoServer::clearFaults() {
  std::lock_guard lock(impl_->mutex);
  // A request that already took the old snapshot finishes with its rules.
  impl_->options.faults.clear();
  impl_->renewBeforeRouting();
}

void DemoServer::setInstallHook(InstallHook hook) {
  std::lock_guard lock(impl_->mutex);
  impl_->installHook = std::move(hook);
}

void DemoServer::sendPush(Json payload) {
  std::lock_guard lock(impl_->mutex);
  impl_->pushOutbox.push_back(std::move(payload));
}

std::vector<Json> DemoServer::takePushes() {
  std::lock_guard lock(impl_->mutex);
  // Takes the list and leaves an empty one in a single locked step, so each push is handed out
  // once, in the order sent.
  return std::exchange(impl_->pushOutbox, {});
}

std::vector<std::string> DemoServer::sessionUsers() {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> users;
  // Gives one entry per session, in the order of the tokens, so a user with two sessions appears
  // twice.
  for (const auto& [token, user] : impl_->sessions) users.push_back(user);
  return users;
}

void DemoServer::inspect(const std::function<void(DemoData&)>& reader) {
  std::lock_guard lock(impl_->mutex);
  // The reader runs with the mutex held. It must not call this server's locking methods, such as
  // sessionUsers or addFault, nor wait for a request to it, or it would wait for itself.
  reader(impl_->data);
  // The reader gets the data open for writing, so the revision is raised even if it just looked.
  impl_->data.changed();
  impl_->renewBeforeRouting();
}

}  // namespace demo
