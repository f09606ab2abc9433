// SPDX-License-Identifier: Apache-2.0
#include "tools/demo-server/LegacyCatalogRoutes.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include <httplib.h>

#include "tools/demo-server/RecordFilter.h"

namespace demo {

namespace {

// Serves the app catalogue in the shape an older client reads, along with workflow steps, review
// decisions, compliance violations and a small public store. Records come from the shared demo
// data; extras for them come from a state object that is loaded once and then changed in memory.
// Route handlers run through one wrapper that takes the lock, refuses callers who aren't signed in
// and passes that state along. Built app lists are kept as text until the catalogue's revision
// changes, and a function returned to the server can send a kept one before routing, under a
// shared lock.
const std::string kApi = "/brenvold/api/v1";
const std::string kSegment = "([^/]+)";

// Gives an empty string for a missing member, a member of another type and a value that is no
// object, so callers can compare the result without checking first.
std::string text(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

/// The member `key` of an object, or `fallback` when it has none; unlike `Json::value`, without a
/// copy (the app list reads every version of every app).
const Json& member(const Json& object, const char* key, const Json& fallback) {
  // The result refers to the object or to `fallback`, so both must live as long as it is used.
  const auto it = object.find(key);
  return it != object.end() ? *it : fallback;
}

void send(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

Json envelope(Json results) {
  // Taken before `results` is moved into the answer below, where its size could no longer be
  // relied on.
  const auto total = results.size();
  return {{"total", total},           {"status", "OK"},          {"message", ""}, {"results", std::move(results)},
          {"errors", Json::object()}, {"extras", Json::object()}};
}

void sendError(httplib::Response& res, int status, const std::string& message) {
  send(res, status, {{"total", 0}, {"status", "ERROR"}, {"message", message}, {"results", Json::array()}});
}

/// The state of these routes, read from the data folder on first use.
Json& legacyState(DemoData& data) {
  // Null only before the first use; afterwards the member is an object, so the file is read once
  // and later changes stay in memory.
  Json& state = data["legacyCatalog"];
  if (state.is_null()) {
    std::ifstream in(data.folder() / "legacyCatalog.json");
    // Parsing without exceptions turns malformed text into a discarded value, which the next check
    // replaces by an empty object. A missing file ends the same way.
    state = in ? Json::parse(in, nullptr, false) : Json::object();
    if (!state.is_object()) state = Json::object();
  }
  // The readers index these members through a const reference, which requires the key to exist,
  // and call object or array functions on them. Filling them in here saves each route that check;
  // a member that the routes newly depend on belongs in one of these lists.
  for (const char* key : {"workflow", "apps", "versions", "nextSteps", "complianceViolations", "storeRequests"}) {
    if (!state[key].is_object()) state[key] = Json::object();
  }
  for (const char* key : {"publicStore", "decisions", "storeRequestBodies"}) {
    if (!state[key].is_array()) state[key] = Json::array();
  }
  return state;
}

// A plain string counts for every locale. In an object the asked locale comes first, then "en_US",
// then whichever entry stands first: with only a "de_DE" text, a request for "fr_FR" gets the
// German one. Empty texts are passed over in the first two tries.
std::string localized(const Json& value, const std::string& locale) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_object() || value.empty()) return {};
  for (const std::string& key : {locale, std::string("en_US")}) {
    if (!text(value, key.c_str()).empty()) return text(value, key.c_str());
  }
  return value.begin()->is_string() ? value.begin()->get<std::string>() : std::string();
}

/// The older client puts the server address in front of links itself.
std::string relativeLink(const std::string& link) {
  const auto scheme = link.find("://");
  if (scheme == std::string::npos) return link;
  // The search starts behind the three characters of "://", so their slashes aren't taken for the
  // start of the path. An address without a path becomes "/".
  const auto path = link.find('/', scheme + 3);
  return path == std::string::npos ? "/" : link.substr(path);
}

// The pointer leads into `state` and holds only until the steps are changed. Null means that no
// step has this uuid.
const Json* stepOf(const Json& state, const std::string& uuid) {
  const auto steps = state["workflow"].find("steps");
  if (steps == state["workflow"].end() || !steps->is_array()) return nullptr;
  for (const auto& step : *steps) {
    if (text(step, "uuid") == uuid) return &step;
  }
  return nullptr;
}

// Builds the older record in layers: members copied as they are, texts reduced to one locale,
// links made relative, and last the extras kept for this version, which replace members of the
// same name.
Json legacyVersion(const Json& version, const Json& state, const std::string& locale) {
  Json out = {{"uuid", version.value("uuid", "")}, {"releaseStatus", version.value("releaseStatus", "")}};
  for (const char* key : {"versionName", "versionCode", "link", "releaseDate", "modificationDate", "creationDate",
                          "expirationDate", "developerName", "developerWeb", "developerEmail", "bundleInfo", "file",
                          "constraints", "downloadCount", "installCount", "rating", "ratingCount", "assigneeUuid"}) {
    // Copied only when present, so a member the catalogue lacks is absent from the answer as well,
    // not null.
    if (version.contains(key)) out[key] = version[key];
  }
  out["platforms"] = Json::array({"iOS"});
  static const Json none;
  out["name"] = localized(member(version, "name", none), locale);
  out["description"] = localized(member(version, "descriptions", none), locale);
  for (const char* key : {"keywords", "changelog"}) {
    if (version.contains(key)) out[key] = localized(version[key], locale);
  }
  if (version.contains("icon") && version["icon"].is_object()) {
    out["icon"] = {{"link", relativeLink(text(version["icon"], "link"))}};
  }
  Json screenshots = Json::array();
  // Static because `member` returns a reference to it and the loop goes on using that reference; a
  // temporary fallback could be gone before the first pass.
  static const Json noList = Json::array();
  for (const auto& shot : member(version, "screenshots", noList)) {
    if (shot.is_object()) screenshots.push_back({{"link", relativeLink(text(shot, "link"))}});
  }
  out["screenshots"] = screenshots;
  const auto extras = state["versions"].find(text(version, "uuid"));
  if (extras != state["versions"].end()) {
    for (const auto& [key, value] : extras->items()) {
      if (key == "workflowStep") {
        // The state stores only the uuid of the step, while the client gets the whole step record.
        // A uuid that matches no step leaves the member out.
        if (const Json* step = stepOf(state, value.is_string() ? value.get<std::string>() : "")) out[key] = *step;
      } else {
        out[key] = value;
      }
    }
  }
  return out;
}

/// What a reviewer (a user with the permission "REVIEW_APPS") may do on every app besides what the
/// app itself allows: see, approve and reject versions in review and in development.
constexpr const char* kReviewerOperations[] = {
    "READ_VERSION_REVIEW", "READ_VERSION_DEVELOPMENT",        "APPROVE_VERSION",
    "REJECT_VERSION",      "MOVE_VERSION_DEVELOPMENT_REVIEW", "MOVE_VERSION_DEVELOPMENT_ARCHIVE"};

// An unknown user, or one without a permission list, is no reviewer. The function only reads,
// which lets the kept-answer path call it under the shared lock.
bool isReviewer(const DemoData& data, const std::string& userUuid) {
  const Json* account = data.find("users", userUuid, "/user/uuid");
  if (!account) return false;
  const auto permissions = account->find("permissions");
  return permissions != account->end() && permissions->is_array() &&
         std::find(permissions->begin(), permissions->end(), "REVIEW_APPS") != permissions->end();
}

// The order of the layers matters: extras may replace the app's own operations, the reviewer's
// operations are added to whatever list results, and the versions are set last, so extras can't
// replace them.
Json legacyApp(const Json& app, const Json& state, const std::string& locale, bool reviewer = false) {
  Json out = {{"uuid", app.value("uuid", "")}, {"type", app.value("type", "")}, {"platforms", Json::array({"iOS"})}};
  for (const char* key : {"internalName", "defaultName", "allowedAppOperations"}) {
    if (app.contains(key)) out[key] = app[key];
  }
  const auto extras = state["apps"].find(text(app, "uuid"));
  if (extras != state["apps"].end()) {
    for (const auto& [key, value] : extras->items()) out[key] = value;
  }
  if (reviewer) {
    Json& operations = out["allowedAppOperations"];
    if (!operations.is_array()) operations = Json::array();
    for (const char* operation : kReviewerOperations) {
      // Added only when missing, so an operation the app already allows isn't listed twice.
      if (std::find(operations.begin(), operations.end(), operation) == operations.end())
        operations.push_back(operation);
    }
  }
  Json versions = Json::array();
  static const Json noVersions = Json::array();
  for (const auto& version : member(app, "versions", noVersions)) {
    if (version.is_object()) versions.push_back(legacyVersion(version, state, locale));
  }
  out["versions"] = std::move(versions);
  return out;
}

// Returns a pointer into the catalogue itself, so a change through it changes the stored version.
// Null stands for an unknown app, an app without versions or a version of another app.
Json* findVersion(DemoData& data, const std::string& appUuid, const std::string& versionUuid) {
  Json* app = data.find("apps", appUuid);
  if (!app || !app->contains("versions")) return nullptr;
  for (auto& version : (*app)["versions"]) {
    if (text(version, "uuid") == versionUuid) return &version;
  }
  return nullptr;
}

bool containsWithoutCase(const std::string& haystack, const std::string& needle) {
  const auto lower = [](std::string s) {
    // The parameter is unsigned because std::tolower is undefined for negative values other than
    // EOF, which bytes above 127 can be as plain char. Case is folded byte by byte.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  return lower(haystack).find(lower(needle)) != std::string::npos;
}

}  // namespace

// Takes no lock itself and may load the state on first use, so a caller on a running server needs
// the exclusive lock. The list is built without the reviewer's extra operations.
Json legacyAppList(DemoData& data, const std::string& locale) {
  const Json& state = legacyState(data);
  Json results = Json::array();
  for (const auto& app : data["apps"]) results.push_back(legacyApp(app, state, locale));
  return envelope(std::move(results));
}

// Takes an app off the "toInstall" lists of the device's open app violations and returns whether a
// list changed. With A and B required, installing A leaves B and the status "VIOLATED"; installing
// B then empties the list and resolves the violation, unless apps are still to be uninstalled.
bool complianceAppInstalled(DemoData& data, const std::string& deviceUuid, const std::string& appUuid) {
  Json& violations = legacyState(data)["complianceViolations"];
  const auto device = violations.find(deviceUuid);
  // The empty uuid is turned away because `text` also gives an empty string for an entry without
  // "appUuid", and such entries would then count as installed.
  if (device == violations.end() || !device->is_array() || appUuid.empty()) return false;
  bool changed = false;
  for (auto& violation : *device) {
    if (text(violation, "type") != "APP_COMPLIANCE_INVALID" || text(violation, "status") != "VIOLATED") continue;
    Json& details = violation["details"];
    if (!details.is_object()) continue;
    Json& required = details["toInstall"];
    if (!required.is_array()) required = Json::array();
    const auto before = required.size();
    required.erase(std::remove_if(required.begin(), required.end(),
                                  [&](const Json& app) { return text(app, "appUuid") == appUuid; }),
                   required.end());
    // Nothing was removed, so this violation isn't about the app. Going on would resolve one whose
    // list was empty to begin with.
    if (required.size() == before) continue;
    changed = true;
    const Json& forbidden = details.value("toUninstall", Json::array());
    if (required.empty() && (!forbidden.is_array() || forbidden.empty())) violation["status"] = "RESOLVED";
  }
  return changed;
}

// Finds the app that each version belongs to and reports that app as installed. A uuid found in no
// app has no effect.
void complianceVersionsInstalled(DemoData& data, const std::string& deviceUuid,
                                 const std::vector<std::string>& versionUuids) {
  for (const auto& versionUuid : versionUuids) {
    for (const auto& app : data["apps"]) {
      const auto& versions = app.value("versions", Json::array());
      const bool ofApp = std::any_of(versions.begin(), versions.end(),
                                     [&](const Json& version) { return text(version, "uuid") == versionUuid; });
      if (ofApp) complianceAppInstalled(data, deviceUuid, text(app, "uuid"));
    }
  }
}

void addReviewAndDevelopmentVersions(DemoData& data) {
  for (auto& app : data["apps"]) {
    // Only apps with exactly one version are extended. They have three afterwards, so a second
    // call adds nothing.
    if (!app.contains("versions") || app["versions"].size() != 1) continue;
    // A copy, because the array may move its elements when push_back grows it and a reference
    // would then dangle.
    const Json first = app["versions"][0];
    for (const char* status : {"REVIEW", "DEVELOPMENT"}) {
      Json version = first;
      // The suffix keeps the uuids apart: "v1" yields "v1-REVIEW" and "v1-DEVELOPMENT". Members
      // not set here, such as the version code, stay those of the first version.
      version["uuid"] = text(first, "uuid") + "-" + status;
      version["releaseStatus"] = status;
      version["versionName"] = std::string(status) == "REVIEW" ? "1.1" : "1.2";
      app["versions"].push_back(std::move(version));
    }
  }
}

// The routes and the returned function share the host and the kept answers through shared
// pointers, so both stay valid after this call. The function returns true when it has answered a
// request; on false the request must go on to the routes.
EarlyAnswer installLegacyCatalogRoutes(LegacyCatalogHost host) {
  auto shared = std::make_shared<LegacyCatalogHost>(std::move(host));
  using Handler = std::function<void(const httplib::Request&, httplib::Response&, DemoData&, Json& state)>;
  const auto on = [shared](const std::string& method, const std::string& pattern, Handler handler) {
    auto wrapped = [shared, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
      // Exclusive even for routes that only read, since `legacyState` may load the file and fill
      // in members.
      std::lock_guard lock(shared->mutex);
      if (shared->caller(req).empty()) return sendError(res, 401, "Not signed in");
      handler(req, res, shared->data, legacyState(shared->data));
    };
    shared->route(method, pattern, std::move(wrapped));
  };
  // Malformed JSON and JSON that is no object both give an empty optional, so handlers have one
  // case to refuse.
  const auto objectBody = [](const httplib::Request& req) {
    Json body = Json::parse(req.body, nullptr, false);
    return body.is_object() ? std::optional<Json>(std::move(body)) : std::nullopt;
  };

  // The app list: the older shape when a locale is asked for, the newer records otherwise. Each
  // answer is kept for its shape, locale, kind of caller and filter while the data stays the same.
  struct AppListAnswers {
    // The catalogue revision that the bodies were built from; at any other revision they are out
    // of date.
    std::uint64_t revision = 0;
    std::map<std::string, std::shared_ptr<const std::string>> bodies;
  };
  // Written from the kept text itself, without a copy (an answer can be megabytes).
  const auto sendKept = [](httplib::Response& res, std::shared_ptr<const std::string> body) {
    res.status = 200;
    // Read before the call below, whose arguments may be evaluated in any order: the capture there
    // moves `body` away and would leave a null pointer behind.
    const std::size_t length = body->size();
    // The library fetches the text after the handler has returned and the lock is gone, possibly
    // in pieces. The capture shares ownership, so the text survives even if the store is emptied
    // meanwhile.
    res.set_content_provider(length, "application/json; charset=utf-8",
                             [body = std::move(body)](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(body->data() + offset, length);
                             });
  };
  // The kept answers' key: the shape, locale, kind of caller and filter a request asks for.
  const auto keyOf = [](const httplib::Request& req, bool reviewer) {
    const bool older = req.has_param("locale");
    const bool filtered = req.has_param("filter");
    std::string key;
    // Whether a filter was given is a part of its own, so an empty filter and no filter get
    // different keys.
    for (const std::string& part : {std::string(older ? "older" : "newer"), req.get_param_value("locale"),
                                    std::string(reviewer ? "reviewer" : ""), std::string(filtered ? "filter" : ""),
                                    req.get_param_value("filter")}) {
      // The length before each part keeps neighbouring parts from running together. An older list
      // in "en_US" for a reviewer without a filter has the key "5:older5:en_US8:reviewer0:0:".
      key += std::to_string(part.size()) + ':' + part;
    }
    return key;
  };
  auto answers = std::make_shared<AppListAnswers>();  // written with the whole lock held
  on("GET", kApi + "/apps",
     [shared, answers, sendKept, keyOf](const httplib::Request& req, httplib::Response& res, DemoData& data,
                                        Json& state) {
       const bool older = req.has_param("locale");
       const std::string locale = req.get_param_value("locale");
       // Only the older shape depends on the kind of caller, so reviewers and others share the
       // newer lists.
       const bool reviewer = older && isReviewer(data, shared->caller(req));
       const bool filtered = req.has_param("filter");
       const std::string filterText = req.get_param_value("filter");
       // Compared under the exclusive lock before the lookup, so a list from an earlier revision
       // isn't sent, and the whole store is dropped at once.
       if (answers->revision != data.catalogRevision()) {
         answers->bodies.clear();
         answers->revision = data.catalogRevision();
       }
       std::string key = keyOf(req, reviewer);
       if (const auto kept = answers->bodies.find(key); kept != answers->bodies.end())
         return sendKept(res, kept->second);
       std::optional<RecordFilter> filter;
       if (filtered) {
         // A filter that doesn't parse ends here, before anything is stored, so errors are not
         // among the kept answers.
         filter = RecordFilter::parse(filterText);
         if (!filter) return sendError(res, 400, "Malformed filter");
       }
       Json results = Json::array();
       for (const auto& app : data["apps"]) {
         Json record = older ? legacyApp(app, state, locale, reviewer) : app;
         // The filter sees the record as it will be sent, so in the older shape it works on
         // localized texts and on members that come from the extras.
         if (!filter || filter->matches(record)) results.push_back(std::move(record));
       }
       auto body = std::make_shared<const std::string>(envelope(std::move(results)).dump());
       // A few callers ask for a few lists: a full store is emptied rather than managed.
       if (answers->bodies.size() >= 32) answers->bodies.clear();
       answers->bodies.emplace(std::move(key), body);
       sendKept(res, std::move(body));
     });
  // A kept answer for a session's user goes out before routing, with the lock held shared, so that
  // callers asking at once do not wait for each other (nor for the routes' patterns to be tried);
  // anything else (a device's user, a list not kept yet or changed since) goes to the route above.
  const auto keptAnswer = [shared, answers, sendKept, keyOf](const httplib::Request& req, httplib::Response& res) {
    static const std::string path = kApi + "/apps";
    if (req.method != "GET" || req.path != path) return false;
    // Shared access is enough because nothing is written from here on. Loading the state or
    // clearing outdated answers needs the exclusive lock and is left to the route.
    std::shared_lock lock(shared->mutex);
    const DemoData& data = shared->data;
    const std::string user = shared->sessionUser(req);
    // An outdated store isn't cleared here: returning false leads to the route, which rebuilds the
    // list.
    if (user.empty() || answers->revision != data.catalogRevision()) return false;
    const bool reviewer = req.has_param("locale") && isReviewer(data, user);
    const auto kept = answers->bodies.find(keyOf(req, reviewer));
    if (kept == answers->bodies.end()) return false;
    // The pointer is copied while the lock is held, so the text stays alive after the unlock even
    // if the route clears the store.
    auto body = kept->second;
    lock.unlock();
    sendKept(res, std::move(body));
    return true;
  };

  on("GET", kApi + "/workflows", [](const httplib::Request&, httplib::Response& res, DemoData&, Json& state) {
    // There is at most one workflow; without one the list is empty and the status still 200.
    send(res, 200, envelope(state["workflow"].empty() ? Json::array() : Json::array({state["workflow"]})));
  });

  on("GET", kApi + "/apps/" + kSegment + "/versions/" + kSegment + "/workflow/nextStep",
     [](const httplib::Request& req, httplib::Response& res, DemoData& data, Json& state) {
       const Json* version = findVersion(data, req.matches[1], req.matches[2]);
       if (!version) return sendError(res, 404, "No such version");
       const auto extras = state["versions"].find(text(*version, "uuid"));
       // The way to the answer has three hops: the version's extras name its current step,
       // "nextSteps" maps that to the following uuid, and `stepOf` finds the record. With "s1" as
       // the current step and "s2" entered for it, the answer is the record of "s2"; if a hop
       // finds nothing, the list is empty.
       const std::string current = extras != state["versions"].end() ? text(*extras, "workflowStep") : "";
       const std::string next = text(state["nextSteps"], current.c_str());
       const Json* step = next.empty() ? nullptr : stepOf(state, next);
       send(res, 200, envelope(step ? Json::array({*step}) : Json::array()));
     });

  // Review decisions: approve (from review), reject (from review), move (from development or release).
  on("PUT", kApi + "/apps/" + kSegment + "/versions/" + kSegment + "/(approve|reject|move)",
     [objectBody](const httplib::Request& req, httplib::Response& res, DemoData& data, Json& state) {
       Json* version = findVersion(data, req.matches[1], req.matches[2]);
       if (!version) return sendError(res, 404, "No such version");
       const auto body = objectBody(req);
       const std::string target = body ? text(*body, "releaseStatus") : "";
       // A missing or malformed body leaves `target` empty and is refused here, so `*body` can be
       // used below.
       if (target != "DEVELOPMENT" && target != "REVIEW" && target != "RELEASE" && target != "ARCHIVE") {
         return sendError(res, 400, "\"releaseStatus\" must be a release state");
       }
       const std::string action = req.matches[3];
       const std::string current = text(*version, "releaseStatus");
       // ARCHIVE is no starting point for any of the three actions, so an archived version gets
       // the 409.
       const bool allowed = action == "move" ? (current == "DEVELOPMENT" || current == "RELEASE") : current == "REVIEW";
       if (!allowed) return sendError(res, 409, "The version cannot be moved from " + current);
       // Recorded after the checks, so the list holds only decisions that were carried out.
       state["decisions"].push_back(
           {{"action", action}, {"appUuid", req.matches[1]}, {"versionUuid", req.matches[2]}, {"body", *body}});
       (*version)["releaseStatus"] = target;
       // Indexing creates a null entry for a version without extras; is_object keeps the step
       // change away from it.
       auto& extras = state["versions"][text(*version, "uuid")];
       // A version that stays in review has passed one step of it and goes on to the next. After
       // the last step the stored uuid becomes empty.
       if (target == "REVIEW" && current == "REVIEW" && extras.is_object()) {
         extras["workflowStep"] = text(state["nextSteps"], text(extras, "workflowStep").c_str());
       }
       send(res, 200, envelope(Json::array()));
     });

  on("GET", kApi + "/apps/" + kSegment + "/permissions/" + kSegment,
     [](const httplib::Request& req, httplib::Response& res, DemoData& data, Json& state) {
       if (!data.find("apps", req.matches[1])) return sendError(res, 404, "No such app");
       const auto extras = state["apps"].find(req.matches[1].str());
       Json results = Json::array();
       if (extras != state["apps"].end() && extras->contains("acl")) {
         // The second path segment names the list inside "acl"; a name without a list gives an
         // empty answer.
         for (const auto& entry : (*extras)["acl"].value(req.matches[2].str(), Json::array())) {
           // An entry's group uuid ends at the first colon: "g1:x" gives "g1". Without a colon,
           // substr takes the whole string.
           const std::string uuid =
               entry.is_string() ? entry.get<std::string>().substr(0, entry.get<std::string>().find(':')) : "";
           const Json* group = data.find("groups", uuid);
           // A group missing from the data is shown under its uuid, so the entry isn't lost.
           results.push_back({{"userGroupInfo", {{"uuid", uuid}, {"name", group ? text(*group, "name") : uuid}}}});
         }
       }
       send(res, 200, envelope(std::move(results)));
     });

  on("GET", kApi + "/devices/" + kSegment + "/complianceViolations",
     [](const httplib::Request& req, httplib::Response& res, DemoData& data, Json& state) {
       if (!data.find("devices", req.matches[1], "/device/uuid")) return sendError(res, 404, "No such device");
       // A known device without recorded violations gets an empty list; only an unknown device
       // gets the 404.
       send(res, 200, envelope(state["complianceViolations"].value(req.matches[1].str(), Json::array())));
     });

  const std::string store = "/vizaz/external/rest/appstores/APPLE";
  on("GET", store + "/search", [](const httplib::Request& req, httplib::Response& res, DemoData&, Json& state) {
    const std::string term = req.get_param_value("term");
    Json results = Json::array();
    for (const auto& hit : state["publicStore"]) {
      // An empty or missing term matches every app in the store.
      if (term.empty() || containsWithoutCase(text(hit, "name"), term)) {
        // A copy, so that erasing the details for the search answer leaves them in the state for
        // the details route.
        Json out = hit;
        out.erase("details");
        results.push_back(std::move(out));
      }
    }
    send(res, 200, {{"results", results}});
  });
  on("GET", store + "/details", [](const httplib::Request& req, httplib::Response& res, DemoData&, Json& state) {
    for (const auto& hit : state["publicStore"]) {
      if (text(hit, "id") == req.get_param_value("id"))
        return send(res, 200, {{"results", {hit.value("details", Json::object())}}});
    }
    send(res, 404, {{"message", "No such store app"}});
  });
  // A second request of one app is refused with the server's "already requested" code.
  on("POST", kApi + "/apps/requests",
     [objectBody](const httplib::Request& req, httplib::Response& res, DemoData&, Json& state) {
       const auto body = objectBody(req);
       const std::string id = body ? text(*body, "id") : "";
       if (id.empty()) return sendError(res, 400, "\"id\" is missing");
       // Kept before the refusal below, so repeated requests are recorded too.
       state["storeRequestBodies"].push_back(*body);
       const std::string code = text(state["storeRequests"], id.c_str());
       // The stored text is itself the error code and becomes the key in "errors". Codes loaded
       // with the state refuse even the first request for their id.
       if (!code.empty()) return send(res, 422, {{"errors", {{code, "Request refused"}}}});
       // Marks the id as requested, so the next request for it takes the 422 branch above.
       state["storeRequests"][id] = "2004";
       send(res, 200, Json::object());
     });
  return keptAnswer;
}

}  // namespace demo
