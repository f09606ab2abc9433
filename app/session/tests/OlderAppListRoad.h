// SPDX-License-Identifier: Apache-2.0
#pragma once

// The older road from an app-list answer's text to its version models, as the program took it
// before the answers were decoded through field lists: the text parsed into a tree and every member
// read by hand with JsonHelper. Kept for the differential test and the decoding benchmark only.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/olderclient/OlderClientSession.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/support/JsonHelper.h"
#include "app/support/StringHelpers.h"
#include "app/support/tests/OlderTreeParse.h"

namespace brenvold::olderroad {

using Json = nlohmann::json;
using Versions = ApplicationListModel::Versions;

/// getNumberFromJson's reading as a catalogue date.
inline std::optional<std::chrono::system_clock::time_point> catalogDate(const Json& json, const char* key) {
  const auto number = JsonHelper::getNumberFromJson(json, key);
  // No date comes back either when the key holds no number or when catalogDateOfNumber gives
  // nothing for it.
  return number ? catalogDateOfNumber(*number) : std::nullopt;
}

// Derives from AppVersionModel so that make can fill the inherited fields directly. It adds no
// fields of its own, and callers get the result as a plain AppVersionModel.
struct OlderRoadVersion : AppVersionModel {
  // Doubles, rounds to a whole number and halves: 3.7 becomes 7.4, then 7, then 3.5. Ties go away
  // from zero, so 4.25 becomes 8.5, then 9, then 4.5.
  static float roundedToHalf(float rating) { return static_cast<float>(std::round(2.0 * rating) / 2.0); }
  // Without a server there is no link at all, rather than one lacking its host. The two texts are
  // simply joined, so any slash between them must already be in one of them.
  static std::optional<std::string> serverLink(const std::optional<std::string>& server, const std::string& link) {
    if (!server) return std::nullopt;
    return *server + link;
  }

  // Builds one model from a version object `v` and the object `a` of the app it belongs to. Each
  // call reads the app's members again and gives the model its own App, so versions of the same
  // app don't share one.
  static std::shared_ptr<AppVersionModel> make(const Json& v, const Json& a, std::int32_t defaultRank,
                                               const std::weak_ptr<CatalogSession>& dataManager) {
    auto model = std::make_shared<OlderRoadVersion>();
    OlderRoadVersion& m = *model;
    m.defaultRank_ = defaultRank;
    // Locked once and held until the model is built. If the session is gone, the allowed
    // operations, icon link and screenshot links stay unset, while the rest is still read from the
    // answer.
    const auto session = dataManager.lock();
    const auto older = session ? session->olderClient() : nullptr;
    const auto server = older ? older->serverUrl() : std::nullopt;
    // Filled as a local and turned into a shared const object further down, so whatever belongs to
    // the app must be set before that point.
    App app;
    app.session = dataManager;
    app.uuid = JsonHelper::getStringFromJson(a, "uuid");
    app.type = JsonHelper::getStringFromJson(a, "type");
    app.bundleId = JsonHelper::getStringFromJson(a, "internalName");
    app.ratingCount = JsonHelper::getIntFromJson(a, "ratingCount");
    app.rating = roundedToHalf(JsonHelper::getFloatFromJson(a, "rating"));
    // A list with elements of any kind gives the names of its objects (maybe none): null is a
    // list holding null.
    const auto categories = JsonHelper::getArrayFromJson(a, "categories");
    std::vector<std::string> names;
    if (categories && !categories->empty()) {
      for (const auto& category : *categories) {
        if (!category.is_object()) continue;
        // The localized name wins, then the uuid; a category with neither adds nothing.
        auto name = JsonHelper::getFirstLocalizedStringFromJson(category, "name");
        if (!name) name = JsonHelper::getStringFromJson(category, "uuid");
        if (name) names.push_back(std::move(*name));
      }
    } else {
      // Reached with no array or an empty one. An array such as [null] takes the other branch and
      // leaves the names empty, without this label.
      names.push_back(localizedStringForKey("Without category"));
    }
    app.categories = std::make_shared<const std::vector<std::string>>(std::move(names));
    if (auto platforms = JsonHelper::getArrayFromJson(v, "platforms"))
      m.platforms_ = std::make_unique<const std::string>(platforms->dump());
    if (session) {
      const auto user = session->userRights();
      // The operations are read only for users with split permissions; for others the field keeps
      // its default. A missing array is handed on as a JSON null.
      if (user && user->versionHasSplitPermissions()) {
        app.allowedAppstoreOperations = AppstoreOperationModel::initWithArray(
            JsonHelper::getArrayFromJson(a, "allowedAppOperations").value_or(Json()));
      }
    }
    // The first source that has a name wins: the version's localized name, the app's defaultName,
    // then the version's internalName. The app's own internalName is not used here, as it serves
    // as the bundle id.
    m.name_ = JsonHelper::getFirstLocalizedStringFromJson(v, "name");
    if (!m.name_) m.name_ = JsonHelper::getStringFromJson(a, "defaultName");
    if (!m.name_) m.name_ = JsonHelper::getStringFromJson(v, "internalName");
    m.uuid_ = JsonHelper::getStringFromJson(v, "uuid");
    m.editRare().developerName = JsonHelper::getStringFromJson(v, "developerName");
    m.editRare().developerWeb = JsonHelper::getStringFromJson(v, "developerWeb");
    m.editRare().developerEmail = JsonHelper::getStringFromJson(v, "developerEmail");
    m.setReleaseStatus(JsonHelper::getStringFromJson(v, "releaseStatus"));
    m.editDetails().appDescription = JsonHelper::getFirstLocalizedStringFromJson(v, "description");
    m.editDetails().keywords = JsonHelper::getFirstLocalizedStringFromJson(v, "keywords");
    m.editDetails().changelog = JsonHelper::getFirstLocalizedStringFromJson(v, "changelog");
    m.editRare().copyright = JsonHelper::getFirstLocalizedStringFromJson(v, "copyright");
    m.downloadCount_ = JsonHelper::getIntFromJson(v, "downloadCount");
    m.installCount_ = JsonHelper::getIntFromJson(v, "installCount");
    m.verRatingCount_ = JsonHelper::getIntFromJson(v, "ratingCount");
    m.verRating_ = roundedToHalf(JsonHelper::getFloatFromJson(v, "rating"));
    m.editDetails().linkUrl = JsonHelper::getFirstLocalizedStringFromJson(v, "link");
    m.editRare().assigneeUuid = JsonHelper::getStringFromJson(v, "assigneeUuid");
    m.setReleaseDate(catalogDate(v, "releaseDate"));
    if (const auto acl = JsonHelper::getDictionaryFromJson(a, "acl")) app.acl = *acl;
    // `app` is moved from here, so nothing below may read or write it; the model keeps it as
    // const.
    m.app_ = std::make_shared<const App>(std::move(app));
    auto version = JsonHelper::getStringFromJson(v, "versionName");
    // Without a usable versionName the versionCode is written as digits, so 42 gives "42".
    if (!nonEmptyText(version)) version = std::to_string(JsonHelper::getIntFromJson(v, "versionCode"));
    m.version_ = version;
    if (const auto bundleInfo = JsonHelper::getDictionaryFromJson(v, "bundleInfo")) {
      m.editRare().bundleVersion = JsonHelper::getStringFromJson(*bundleInfo, "bundleVersion");
      m.editRare().bundleShortVersionString = JsonHelper::getStringFromJson(*bundleInfo, "bundleShortVersionString");
    }
    if (const auto icon = JsonHelper::getDictionaryFromJson(v, "icon")) {
      if (const auto link = JsonHelper::getStringFromJson(*icon, "link"))
        m.editDetails().iconUrl = serverLink(server, *link);
      // Set for any icon object, even when it has no link or there is no server to complete the
      // link.
      m.isPrerenderedIcon_ = true;
    }
    if (const auto screenshots = JsonHelper::getArrayFromJson(v, "screenshots")) {
      for (const auto& screenshot : *screenshots) {
        if (!screenshot.is_object()) continue;
        if (const auto link = JsonHelper::getStringFromJson(screenshot, "link")) {
          // Links keep the answer's order, but entries without a link are dropped, so a place in
          // this list need not match the place in the answer.
          if (auto url = serverLink(server, *link)) m.editDetails().screenshotUrls.push_back(std::move(*url));
        }
      }
    }
    if (const auto constraints = JsonHelper::getArrayFromJson(v, "constraints")) {
      for (const auto& constraint : *constraints) {
        if (!constraint.is_object()) continue;
        const auto name = JsonHelper::getStringFromJson(constraint, "name");
        const auto value = JsonHelper::getStringFromJson(constraint, "value");
        if (!name) continue;
        // Names must match exactly, and others are ignored. The last match wins, even when its
        // value is missing. For the device type the name itself is stored, not the value:
        // "smartphone" followed by "tablet" leaves "tablet".
        if (*name == "osversion")
          m.editRare().osVersion = value;
        else if (*name == "osversionnumber")
          m.editRare().osVersionNumber = value;
        else if (*name == "bva")
          m.editRare().appScheme = value;
        else if (*name == "bvv")
          m.editRare().verScheme = value;
        else if (*name == "smartphone" || *name == "tablet" || *name == "mobile")
          m.editRare().deviceType = *name;
      }
    }
    // A version never modified, or with an unreadable modification date, takes its creation date
    // instead.
    auto modified = catalogDate(v, "modificationDate");
    if (!modified) modified = catalogDate(v, "creationDate");
    m.setModifiedDate(modified);
    m.editRare().expirationDate = catalogDate(v, "expirationDate");
    if (const auto file = JsonHelper::getDictionaryFromJson(v, "file")) {
      if (const auto size = JsonHelper::getNumberFromJson(*file, "size")) {
        // A size written as a float is clamped before the cast, because casting a double outside
        // the 64-bit range is undefined: 1e30 becomes 9.2e18, just under the limit of about
        // 9.22e18.
        m.downloadSize_ = size->is_number_float()
                              ? static_cast<std::int64_t>(std::clamp(size->get<double>(), -9.2e18, 9.2e18))
                              : size->get<std::int64_t>();
      }
      m.editRare().downloadUrl = JsonHelper::getStringFromJson(*file, "link");
    }
    m.actionTypes_ = ActionTypes();
    if (const auto step = JsonHelper::getDictionaryFromJson(v, "workflowStep")) {
      m.editRare().workflowStep =
          std::make_shared<ReviewWorkflowStepModel>(ReviewWorkflowStepModel::initWithJson(*step));
    }
    return model;
  }
};

// Calls `f` for each element of the array under `key`. A value that is not an array, null
// included, counts as a single element, so {"results": {}} gives one call; a missing key or a
// non-object gives none.
template <class F>
inline void forEachOlderElement(const Json& json, const char* key, F&& f) {
  if (!json.is_object()) return;
  const auto it = json.find(key);
  if (it == json.end()) return;
  if (!it->is_array()) return f(*it);
  for (const auto& element : *it) f(element);
}

// Nothing comes back when the text gives no tree, whereas a tree without results gives an empty
// list. Versions follow the answer's order, app by app.
inline std::optional<Versions> olderRoadVersions(std::string_view text, const std::weak_ptr<CatalogSession>& session) {
  const auto answer = olderTreeOf(text);
  if (!answer) return std::nullopt;
  Versions versions;
  std::int32_t rank = 0;
  forEachOlderElement(*answer, "results", [&](const Json& app) {
    forEachOlderElement(app, "versions", [&](const Json& version) {
      versions.push_back(OlderRoadVersion::make(version, app, rank, session));
      // The rank runs on across apps and grows only after a released version, so others share the
      // rank of the next release: RELEASE, another status, RELEASE get 0, 1, 1. The status is read
      // back from the finished model, so this must follow make.
      if (versions.back()->releaseStatus() == "RELEASE") ++rank;
    });
  });
  return versions;
}

}  // namespace brenvold::olderroad
