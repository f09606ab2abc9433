// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppVersionModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/olderclient/OlderClientSession.h"
#include "app/session/AppListAnswer.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/support/JsonHelper.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/TextCompare.h"

namespace brenvold {

namespace {

using Json = nlohmann::json;

/// Ratings are kept in halves, halves rounded away from zero.
float roundedToHalf(float rating) { return static_cast<float>(std::round(2.0 * rating) / 2.0); }

/// The server URL followed directly by the link; none without a server URL (a link must not turn
/// into a relative URL by accident).
std::optional<std::string> serverLink(const std::optional<std::string>& server, const std::string& link) {
  if (!server) return std::nullopt;
  return *server + link;
}

// Callers pass both comparisons of the same pair, so 2 against 5 gives -1 and 5 against 2 gives 1;
// when neither holds the result is 0.
int ordering(bool less, bool greater) { return less ? -1 : (greater ? 1 : 0); }

// The reference stays valid for the whole run, and the text stays as it was at the first call,
// even if the localization were to change later.
const std::string& withoutCategoryTitle() {
  // Looked up once: every parsed app without categories needs it.
  static const std::string title = localizedStringForKey("Without category");
  return title;
}

// None where the field has no readable number, so callers can chain a fallback date or leave the
// target field empty.
std::optional<std::chrono::system_clock::time_point> catalogDateOf(const std::optional<OlderNumber>& field) {
  const auto number = olderValue(field);
  return number ? catalogDateOfNumber(*number) : std::nullopt;
}

bool isPhone() { return platform::DeviceInfo::current().userInterfaceIdiom == platform::UserInterfaceIdiom::phone; }

}  // namespace

// The unit is chosen from the unrounded byte count and the number is rounded afterwards. 1536
// bytes is 1.5 and shows "2 KB", while 1048575 is still below the MB limit and shows "1024 KB".
// There is no unit above MB.
std::string formattedDownloadSize(std::int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " Bytes";
  if (bytes < 1048576) return std::to_string(std::llround(static_cast<double>(bytes) / 1024.0)) + " KB";
  return std::to_string(std::llround(static_cast<double>(bytes) / 1048576.0)) + " MB";
}

// Both pointers must be set here, because the accessors dereference `app_` and `releaseStatus_`
// without a check. The shared empty part is const, and the setters go through `editApp()`, which
// copies it first, so changing one plain version leaves the others empty.
AppVersionModel::AppVersionModel() {
  // The same empty part for every plain version.
  static const auto none = std::make_shared<const App>();
  app_ = none;
  setReleaseStatus(std::nullopt);
}

AppVersionModel::~AppVersionModel() { cancelRequest(); }

// Besides the uncategorized case, an empty list is handed out for a plain version and for an app
// whose category list held elements but no names. The returned reference can point into the
// current app part, so a setter that replaces the part through `editApp()` may end its life; copy
// the shared pointer to keep the list.
const std::shared_ptr<const std::vector<std::string>>& AppVersionModel::categoryList() const {
  // The same one-name list for every such version of a catalogue, and the same empty one.
  static const auto uncategorized =
      std::make_shared<const std::vector<std::string>>(std::vector{withoutCategoryTitle()});
  static const auto none = std::make_shared<const std::vector<std::string>>();
  if (app_->uncategorized) return uncategorized;
  return app_->categories ? app_->categories : none;
}

// Reading makes no block, so asking a version for a field it lacks costs no memory. A reference
// taken while the block is absent points to the shared empty one and does not follow a later
// `editRare()`.
const AppVersionModel::Rare& AppVersionModel::rare() const {
  static const Rare none;
  return rare_ ? *rare_ : none;
}

// Once made, the block stays at its address. `releaseStatus_` depends on that when it points at
// `otherReleaseStatus` inside it, so do not replace or reset the block without setting the status
// again.
AppVersionModel::Rare& AppVersionModel::editRare() {
  if (!rare_) rare_ = std::make_unique<Rare>();
  return *rare_;
}

const AppVersionModel::Details& AppVersionModel::details() const {
  static const Details none;
  return details_ ? *details_ : none;
}

// Making the block is the cost to avoid, so call this when there is a value to store and use
// `details()` for reading.
AppVersionModel::Details& AppVersionModel::editDetails() {
  if (!details_) details_ = std::make_unique<Details>();
  return *details_;
}

// Without a decision `requestState` reads 0, which is also `kApproveRequest`. The state alone
// therefore does not tell that a request was ever started.
const AppVersionModel::Decision& AppVersionModel::decision() const {
  static const Decision none;
  return decision_ ? *decision_ : none;
}

AppVersionModel::Decision& AppVersionModel::editDecision() {
  if (!decision_) decision_ = std::make_unique<Decision>();
  return *decision_;
}

// The version stores a pointer to a text instead of a text: to the shared empty value, to one of
// the known states, or to its own copy in the rare fields. The pointer is never null after this
// call, which `releaseStatus()` and `isStatusRelease()` rely on.
void AppVersionModel::setReleaseStatus(std::optional<std::string> status) {
  // One text per known state for all the versions of a catalogue.
  static const std::optional<std::string> none;
  static const std::optional<std::string> known[] = {"RELEASE", "REVIEW", "DEVELOPMENT", "ARCHIVE"};
  releaseStatus_ = &none;
  if (!status) return;
  for (const auto& state : known) {
    // The comparison is exact, so "release" in lower case is not the known "RELEASE" and is kept
    // as another state.
    if (state == status) {
      releaseStatus_ = &state;
      return;
    }
  }
  // An unlisted state such as "BETA" needs storage that lives as long as this version. The rare
  // block gives it a stable address, and since the class cannot be copied, no second version can
  // end up pointing into it.
  auto& other = editRare().otherReleaseStatus;
  other = std::move(status);
  releaseStatus_ = &other;
}

void AppVersionModel::setSession(std::weak_ptr<CatalogSession> session) {
  const auto& current = app_->session;
  // Two weak pointers are the same when neither is ordered before the other by owner. This needs
  // no lock and works for expired or empty sessions too. Without the early return, each version
  // built by `initWithRecord` would get its own copy of the app part and the sharing would be
  // lost.
  if (!current.owner_before(session) && !session.owner_before(current)) return;
  editApp().session = std::move(session);
}

// Copy on write: the changed part belongs to this version, while the other versions go on with the
// old one. Each call makes a new copy, and references into the previous part, such as the one from
// `storedAppUuid()`, may end with it.
AppVersionModel::App& AppVersionModel::editApp() {
  auto own = std::make_shared<App>(*app_);
  // The writable reference is taken before the move because `app_` gives const access only. The
  // move hands over ownership and leaves the object where it is, so the reference stays good.
  App& app = *own;
  app_ = std::move(own);
  return app;
}

// Turns both trees back into text and decodes that, so that the two ways of building a version
// cannot drift apart in how they read a field. An undecodable tree counts as an empty record, so a
// model is still returned.
std::shared_ptr<AppVersionModel> AppVersionModel::initWithJson(const Json& v, const Json& a, std::int32_t defaultRank,
                                                               std::weak_ptr<CatalogSession> dataManager) {
  // Read through the same field lists as an answer's bytes.
  platform::JsonParseOptions options;
  options.allowFragments = true;
  auto version = platform::decodeJsonText<OlderObject<AppListVersion>>(platform::dumpJson(v), options);
  auto app = platform::decodeJsonText<OlderObject<AppListApp>>(platform::dumpJson(a), options);
  // The session is needed here just for the server URL. If it is already gone there is no URL, and
  // the version gets neither an icon nor screenshot links.
  const auto session = dataManager.lock();
  const auto older = session ? session->olderClient() : nullptr;
  // A named variable is needed because `initWithRecord` takes the app record by non-const
  // reference and moves values out of it.
  AppListApp appRecord = app ? std::move(app).value().record : AppListApp{};
  return initWithRecord(version ? std::move(version).value().record : AppListVersion{}, appRecord, defaultRank,
                        std::move(dataManager), older ? older->serverUrl() : std::nullopt);
}

// Use each record once: the category names and access lists are moved out of it. For several
// versions of an app, call this once and pass the resulting part to the overload that accepts it.
std::shared_ptr<const AppVersionModel::App> AppVersionModel::appOfRecord(
    AppListApp& a, const std::shared_ptr<CatalogSession>& session) {
  auto app = std::make_shared<App>();
  app->session = session;
  app->uuid = olderValue(a.uuid);
  app->type = olderValue(a.type);
  app->bundleId = olderValue(a.internalName);
  app->defaultName = olderValue(a.defaultName);
  app->ratingCount = olderValue(a.ratingCount);
  // 4.2 doubles to 8.4, rounds to 8 and gives 4.0; 4.25 doubles to 8.5, rounds to 9 and gives 4.5.
  app->rating = roundedToHalf(olderValue(a.rating));
  // A list that holds elements gives the names of those that are objects, none at all where none
  // is; only an app without one is filed under "Without category".
  if (a.categories && a.categories->given != 0) {
    // With elements but no names, `categories` stays null and `uncategorized` stays false, so
    // `categoryList()` answers with an empty list instead of the "Without category" title.
    auto& names = a.categories->names;
    if (!names.empty()) app->categories = std::make_shared<const std::vector<std::string>>(std::move(names));
    // After this the record looks like one without categories, so a second pass over it would file
    // the app as uncategorized.
    a.categories.reset();
  } else {
    app->uncategorized = true;
  }
  if (session) {
    const auto user = session->userRights();
    // Operations are read just for users with split permissions; for others the field stays none.
    // For those users it is set even when the answer has no list, from a null value, so "no
    // operations given" differs from "not applicable".
    if (user && user->versionHasSplitPermissions()) {
      app->allowedAppstoreOperations =
          AppstoreOperationModel::initWithArray(a.allowedAppOperations ? a.allowedAppOperations->value : Json());
    }
  }
  // A value that is not an object is dropped and the field stays null, which `acl()` answers with
  // an empty map.
  if (a.acl && a.acl->value.is_object()) app->acl = std::move(a.acl->value);
  return app;
}

// Builds the models from the stored JSON. Given "RELEASE" as ["u1:read", 5] and "REVIEW" as "x",
// the result has one key, "RELEASE", with one permission: the number is skipped and the non-list
// gives no key.
std::map<std::string, PermissionList> AppVersionModel::acl() const {
  std::map<std::string, PermissionList> acl;
  if (!app_->acl.is_object()) return acl;
  for (const auto& [state, entries] : app_->acl.items()) {
    // The server sends lists; anything else is skipped.
    if (!entries.is_array()) continue;
    PermissionList permissions;
    for (const auto& entry : entries) {
      if (entry.is_string()) permissions.push_back(PermissionModel::initWithPermission(entry.get<std::string>()));
    }
    // A state with an empty list still gets a key with no permissions, so it can be told from a
    // state that was not sent as a list.
    acl[state] = std::move(permissions);
  }
  return acl;
}

std::shared_ptr<AppVersionModel> AppVersionModel::initWithRecord(AppListVersion&& v, AppListApp& a,
                                                                 std::int32_t defaultRank,
                                                                 std::weak_ptr<CatalogSession> dataManager,
                                                                 const std::optional<std::string>& server) {
  // The lock has to come before the next line, which moves `dataManager` away.
  auto app = appOfRecord(a, dataManager.lock());
  return initWithRecord(std::move(v), std::move(app), defaultRank, std::move(dataManager), server);
}

std::shared_ptr<AppVersionModel> AppVersionModel::initWithRecord(AppListVersion&& v, std::shared_ptr<const App> app,
                                                                 std::int32_t defaultRank,
                                                                 std::weak_ptr<CatalogSession> dataManager,
                                                                 const std::optional<std::string>& server) {
  auto model = std::make_shared<AppVersionModel>();
  AppVersionModel& m = *model;
  m.defaultRank_ = defaultRank;
  // The part must be in place before `setSession()`, which compares against the session stored in
  // it. In the other order the check would run on the empty part and the assignment here would
  // then discard its result.
  m.app_ = std::move(app);
  m.setSession(std::move(dataManager));
  // A rare field or detail is set only where the answer holds it: a version makes no part it
  // has nothing for.
  const auto setRare = [&m](std::optional<std::string> Rare::*field, std::optional<std::string> text) {
    if (text) m.editRare().*field = std::move(text);
  };
  const auto setDetail = [&m](std::optional<std::string> Details::*field, std::optional<std::string> text) {
    if (text) m.editDetails().*field = std::move(text);
  };

  // Kept as text and parsed in `platforms()` when somebody asks.
  if (v.platforms) m.platforms_ = std::make_unique<const std::string>(std::move(v.platforms->value));
  // Without a name of its own the version shows the app's default name, else its internal name.
  m.name_ = olderValue(std::move(v.name));
  // The internal name is used when neither the version nor the app has a better one. If the app
  // has a default name, `name_` stays none and `name()` falls back to it, so the text is not
  // stored in each version.
  if (!m.name_ && !m.app_->defaultName) m.name_ = olderValue(std::move(v.internalName));
  m.uuid_ = olderValue(std::move(v.uuid));
  setRare(&Rare::developerName, olderValue(std::move(v.developerName)));
  setRare(&Rare::developerWeb, olderValue(std::move(v.developerWeb)));
  setRare(&Rare::developerEmail, olderValue(std::move(v.developerEmail)));
  m.setReleaseStatus(olderValue(std::move(v.releaseStatus)));
  setDetail(&Details::appDescription, olderValue(std::move(v.description)));
  setDetail(&Details::keywords, olderValue(std::move(v.keywords)));
  setDetail(&Details::changelog, olderValue(std::move(v.changelog)));
  setRare(&Rare::copyright, olderValue(std::move(v.copyright)));
  m.downloadCount_ = olderValue(v.downloadCount);
  m.installCount_ = olderValue(v.installCount);
  m.verRatingCount_ = olderValue(v.ratingCount);
  m.verRating_ = roundedToHalf(olderValue(v.rating));
  setDetail(&Details::linkUrl, olderValue(std::move(v.link)));
  if (auto assignee = olderValue(std::move(v.assigneeUuid))) m.editRare().assigneeUuid = std::move(assignee);
  m.setReleaseDate(catalogDateOf(v.releaseDate));
  auto versionName = olderValue(std::move(v.versionName));
  // An empty version name counts as missing: with a name of "" and a version code of 42 the
  // version becomes "42".
  if (!nonEmptyText(versionName)) versionName = std::to_string(olderValue(v.versionCode));
  m.version_ = versionName;
  if (v.bundleInfo && v.bundleInfo->isObject) {
    auto& info = v.bundleInfo->record;
    setRare(&Rare::bundleVersion, olderValue(std::move(info.bundleVersion)));
    setRare(&Rare::bundleShortVersionString, olderValue(std::move(info.bundleShortVersionString)));
  }
  if (v.icon && v.icon->isObject) {
    // Without a link or a server URL no icon URL is set, yet the prerendered flag below still
    // turns true because the answer held an icon object.
    if (const auto link = olderValue(v.icon->record.link)) setDetail(&Details::iconUrl, serverLink(server, *link));
    m.isPrerenderedIcon_ = true;
  }
  if (v.screenshots) {
    for (const auto& screenshot : v.screenshots->elements) {
      // Entries that are not objects or have no link are skipped, so positions in `screenshotUrls`
      // need not match those in the answer.
      if (!screenshot.isObject) continue;
      if (const auto link = olderValue(screenshot.record.link)) {
        if (auto url = serverLink(server, *link)) m.editDetails().screenshotUrls.push_back(std::move(*url));
      }
    }
  }
  if (v.constraints) {
    for (const auto& constraint : v.constraints->elements) {
      if (!constraint.isObject) continue;
      const auto name = olderValue(constraint.record.name);
      const auto value = olderValue(constraint.record.value);
      if (!name) continue;
      // Names are matched exactly and unknown ones are ignored. For the first four the value is
      // stored; for the device names the name itself is the information and the value is not used.
      // "osversion" with "15.0" plus "tablet" gives `osVersion` "15.0" and `deviceType` "tablet".
      // If a name repeats, or several device names appear, the last one wins.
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
  auto modified = catalogDateOf(v.modificationDate);
  // A version that was never modified counts as last changed when it was created, so sorting and
  // the "Updated" row still have a date.
  if (!modified) modified = catalogDateOf(v.creationDate);
  m.setModifiedDate(modified);
  if (auto expiry = catalogDateOf(v.expirationDate)) m.editRare().expirationDate = expiry;
  if (v.file && v.file->isObject) {
    if (const auto size = olderValue(v.file->record.size)) {
      // The size can arrive as different JSON types: true becomes 1, and 1.5 is cut to 1. Floats
      // are clamped first because converting a double outside the 64-bit range to an integer is
      // undefined behaviour, and 9.2e18 lies just inside it.
      if (size->is_boolean())
        m.downloadSize_ = size->get<bool>() ? 1 : 0;
      else if (size->is_number_float())
        m.downloadSize_ = static_cast<std::int64_t>(std::clamp(size->get<double>(), -9.2e18, 9.2e18));
      else
        m.downloadSize_ = size->get<std::int64_t>();
    }
    setRare(&Rare::downloadUrl, olderValue(std::move(v.file->record.link)));
  }
  // Present but empty: the version offers nothing until `validateActionType()` runs, directly or
  // through `postActionTypeChanged()`. A plain version has no map at all.
  m.actionTypes_ = ActionTypes();
  if (v.workflowStep && v.workflowStep->value.is_object()) {
    m.editRare().workflowStep =
        std::make_shared<ReviewWorkflowStepModel>(ReviewWorkflowStepModel::initWithJson(v.workflowStep->value));
  }
  return model;
}

// Parses anew at each call, so hold the result when using it repeatedly. `Json::parse` throws on
// malformed text, so `platforms_` must hold valid JSON.
std::optional<Json> AppVersionModel::platforms() const {
  if (!platforms_) return std::nullopt;
  return Json::parse(*platforms_);
}

// Only a missing description gives none; an empty one still gives a block with empty content.
std::optional<Json> AppVersionModel::descriptionJson() const {
  if (!appDescription()) return std::nullopt;
  return Json::array({{{"content", *appDescription()}}});
}

// Rows appear in the order they are added here, and a fact the version lacks leaves out its row
// rather than showing an empty one.
Json AppVersionModel::informationJson() const {
  Json rows = Json::array();
  const auto add = [&rows](const std::string& header, const std::string& data) {
    rows.push_back({{"header", header}, {"data", data}});
  };
  const auto formatted = [](Date date) {
    return platform::DateFormatter::styled(platform::DateFormatter::Style::medium,
                                           platform::DateFormatter::Style::short_)
        .stringFromDate(date);
  };
  // Reads the version's own name rather than `name()`, so a version that borrows the app's default
  // name gets no name row.
  if (name_) add(localizedStringForKey("Name"), *name_);
  std::string developer;
  for (const auto* part : {&developerName(), &developerWeb(), &developerEmail()}) {
    // The line break goes in only between parts that are there: a name and an email without a web
    // address give two lines with no blank one between them.
    if (!nonEmptyText(*part)) continue;
    if (!developer.empty()) developer += "\n";
    developer += **part;
  }
  if (!developer.empty()) add(localizedStringForKey("Developer"), developer);
  const auto current = session();
  // Needs a live session that uses categories. An uncategorized app still gets the row, holding
  // the "Without category" title.
  if (current && current->useCategories() && !categories().empty()) {
    std::string joined;
    for (const auto& category : categories()) joined += (joined.empty() ? "" : "\n") + category;
    add(localizedStringForKey("Categories"), joined);
  }
  if (hasModifiedDate_) add(localizedStringForKey("Updated"), formatted(modifiedDate_));
  if (const auto& expiry = expirationDate()) add(localizedStringForKey("Expires"), formatted(*expiry));
  if (const auto version = version_.view()) add(localizedStringForKey("Version"), std::string(*version));
  // Size 0 stands for one that was not given, so it is left out instead of shown as "0 Bytes".
  if (downloadSize_ > 0) add(localizedStringForKey("Size"), formattedDownloadSize(downloadSize_));
  if (const auto& osVersion = this->osVersion()) {
    add(localizedStringForKey("Requires"), "iOS " + *osVersion + " " + localizedStringForKey("or later"));
  }
  if (nonEmptyText(app_->bundleId)) add(localizedStringForKey("BundleId"), *app_->bundleId);
  if (nonEmptyText(linkUrl())) add(localizedStringForKey("Link"), *linkUrl());
  if (nonEmptyText(copyright())) add(localizedStringForKey("Copyright"), *copyright());
  return rows;
}

platform::Color AppVersionModel::releaseColor() const {
  // Scales 0 to 255 channel values to fractions, for example 92 to about 0.36.
  const auto rgb = [](double r, double g, double b) { return platform::Color::rgba(r / 255.0, g / 255.0, b / 255.0); };
  if (releaseStatus() == "RELEASE") return rgb(92, 184, 92);
  if (releaseStatus() == "REVIEW") return rgb(240, 173, 78);
  if (releaseStatus() == "DEVELOPMENT") return rgb(91, 192, 222);
  // Archived, unlisted and missing states all end here; an empty status compares unequal to each
  // text above.
  return rgb(176, 176, 176);
}

bool AppVersionModel::isSuitableForOSVersion() const {
  const auto& osVersion = this->osVersion();
  if (!osVersion) return true;
  // Fails only when the required version is greater than the system's; an equal one passes, as
  // does a version without a requirement.
  return platform::compareNumeric(*osVersion, platform::DeviceInfo::current().systemVersion) !=
         std::strong_ordering::greater;
}

// Says no in one case: a native app on a phone whose device type is neither "smartphone" nor
// "mobile", such as "tablet". Other app types and other devices pass.
bool AppVersionModel::isSuitableForDevice() const {
  const auto& deviceType = this->deviceType();
  return !(app_->type == "NATIVE" && deviceType && isPhone() && *deviceType != "smartphone" && *deviceType != "mobile");
}

// Stricter than `isSuitableForDevice()`: it also checks the system version and applies the device
// type whatever the app's type. `validateAppInstallActions()` uses this one.
bool AppVersionModel::isDeviceSupportedByApp() const {
  if (!isSuitableForOSVersion()) return false;
  const auto& deviceType = this->deviceType();
  if (!deviceType || !isPhone()) return true;
  return *deviceType == "smartphone" || *deviceType == "mobile";
}

bool AppVersionModel::isExpired() const {
  const auto& expiry = expirationDate();
  if (!expiry) return false;
  const auto current = session();
  // The session's clock is preferred, with the local clock as fallback. Reaching the expiry moment
  // exactly already counts as expired.
  const Date now = current ? current->currentDate() : std::chrono::system_clock::now();
  return now >= *expiry;
}

bool AppVersionModel::canOpen() const {
  return (app_->type == "WEBCLIP" || app_->type == "PUBLIC") && nonEmptyText(linkUrl());
}

// Covers both kinds of work on a version: a request of its own that still holds a connection, and
// an install the session is running for it.
bool AppVersionModel::isActionRunning() const {
  if (connection()) return true;
  const auto current = session();
  return current && current->isInstallingApp(*this);
}

// Depends on the offered actions, so it stays false until `validateActionType()` has added one of
// these install actions. A running request or install also blocks it.
bool AppVersionModel::canInstallNativeApp() const {
  const bool offersInstall = offers(ActionType::install) || offers(ActionType::installAgain) ||
                             offers(ActionType::update) || offers(ActionType::downgrade);
  return offersInstall && !isActionRunning() && app_->type == "NATIVE";
}

// The step alone is not enough: the session must be alive and its review workflow active.
bool AppVersionModel::isStatusReadyToRelease() const {
  const auto& step = workflowStep();
  if (!step) return false;
  const auto current = session();
  const auto workflow = current ? current->reviewWorkflowModel() : nullptr;
  return workflow && workflow->workflowActive() && step->type == ReviewWorkflowStepModel::kReadyToRelease;
}

std::int64_t AppVersionModel::detectInstallationStatus() const {
  const auto current = session();
  return current ? current->detectInstallationStatus(*this) : CatalogSession::kNotInstalled;
}

bool AppVersionModel::open() {
  if (!canOpen()) return false;
  const auto current = session();
  if (!current) return false;
  // `canOpen()` has already made sure that the link exists and is not empty, so the dereference is
  // valid.
  const std::string& url = *linkUrl();
  if (app_->type == "WEBCLIP") return current->canOpenURL(url) && current->openURL(url);
  // PUBLIC
  if (!current->canOpenURL(url)) return false;
  if (current->openURL(url)) return true;
  if (url.rfind("itms:", 0) == 0 || url.rfind("ITMS:", 0) == 0) {
    std::string retry = url;
    if (const auto at = retry.find("itms://"); at != std::string::npos) retry.replace(at, 7, "https://");
    return current->openURL(retry);
  }
  return true;
}

bool AppVersionModel::installApplication() {
  if (!canInstallNativeApp()) return false;
  const auto current = session();
  // `shared_from_this()` requires that a `shared_ptr` owns this version, as `initWithRecord`
  // arranges; otherwise it throws.
  return current && current->installApp(shared_from_this());
}

std::shared_ptr<AppVersionModel> AppVersionModel::getAppVersionModel(const std::string& versionText) {
  // A version without a version text matches nothing, not even an empty `versionText`, because
  // none is unequal to any text.
  if (version_.view() == versionText) return shared_from_this();
  for (const auto* list : {&reviewVersions(), &developmentVersions()}) {
    for (const auto& candidate : *list) {
      if (candidate && candidate->version_.view() == versionText) return candidate;
    }
  }
  return nullptr;
}

// Names are compared without regard to case, a missing one as empty text; equal names fall back to
// the default rank, which keeps the order stable between versions of one app.
int AppVersionModel::compareByDefault(const AppVersionModel& other) const {
  const auto text = [](const std::optional<std::string>& name) {
    return name ? std::string_view(*name) : std::string_view();
  };
  const int byName = compareWithoutCase(text(name_), text(other.name_));
  return byName != 0 ? byName : compareByDefaultRank(other);
}

int AppVersionModel::compareByDefaultRank(const AppVersionModel& other) const {
  return ordering(defaultRank_<other.defaultRank_, defaultRank_> other.defaultRank_);
}

// Ascending: 3 downloads sort before 10. Equal counts fall back to name and default rank.
int AppVersionModel::compareByDownloadRank(const AppVersionModel& other) const {
  if (downloadCount_ == other.downloadCount_) return compareByDefault(other);
  return ordering(downloadCount_<other.downloadCount_, downloadCount_> other.downloadCount_);
}

int AppVersionModel::compareByRatingRank(const AppVersionModel& other) const {
  // Comparing floats with == works here because parsed ratings are multiples of one half, which a
  // float holds exactly.
  if (verRating_ == other.verRating_) return compareByDefault(other);
  return ordering(verRating_<other.verRating_, verRating_> other.verRating_);
}

// --- offered actions -------------------------------------------------------------------------

bool AppVersionModel::canDoAction() const {
  if (isActionRunning()) return false;
  if (app_->type == "WEBCLIP" || app_->type == "PUBLIC") return nonEmptyText(linkUrl());
  if (app_->type != "NATIVE") return false;
  // The block flag holds back a native app unless opening it is offered. The link types above do
  // not look at the flag.
  return offers(ActionType::open) || !blockAction_;
}

void AppVersionModel::validateActionType() {
  // Starts from an empty map so that actions which no longer apply disappear. It must also come
  // before `validateAppInstallActions()`, which writes into the map without checking that it
  // exists.
  actionTypes_ = ActionTypes();
  const auto instance = session();
  if (app_->type == "WEBCLIP") {
    // Both branches offer the same two actions; just the order of adding differs, following the
    // session's choice of default.
    if (instance && instance->webLinkAddToHomeScreenAsDefault()) {
      actionTypes_->add(ActionType::addHomeScreen);
      actionTypes_->add(ActionType::open);
    } else {
      actionTypes_->add(ActionType::open);
      actionTypes_->add(ActionType::addHomeScreen);
    }
  } else if (app_->type == "PUBLIC") {
    // A public app can be installed directly only on an enrolled device. Without enrolment, or
    // without a session, the store is what remains.
    if (instance && instance->isDeviceEnrolled())
      validateAppInstallActions(*instance);
    else
      actionTypes_->add(ActionType::store);
  } else if (app_->type == "NATIVE" && instance) {
    validateAppInstallActions(*instance);
  }
  if (const auto session = this->session()) {
    if (const auto user = session->userRights()) {
      if (user->isAllowedToApprove(*this)) actionTypes_->add(ActionType::approve);
      if (user->isAllowedToReject(*this)) actionTypes_->add(ActionType::reject);
    }
  }
  // Keeps the running app from offering to open or install itself. Testing `bundleId` first stops
  // a missing id from counting as a match. A web clip with this id keeps its home screen action
  // and any review actions.
  if (actionTypes_->contains(ActionType::open) && app_->bundleId &&
      app_->bundleId == platform::Bundle::main().bundleIdentifier()) {
    for (auto code : {ActionType::open, ActionType::update, ActionType::install, ActionType::installAgain}) {
      actionTypes_->remove(code);
    }
  }
}

// Adds to the map that `validateActionType()` has just made; calling it while `actionTypes_` is
// none is undefined behaviour.
void AppVersionModel::validateAppInstallActions(const CatalogSession& session) {
  // Stops before anything is added, so an unsupported or expired public app gets no store action
  // here either.
  if (!isDeviceSupportedByApp() || isExpired()) return;
  const auto detection = session.detectInstalledVersionForApp(*this);
  bool installed = detection && detection->isInstalled;
  // If the installed or subscribed version is newer than this one, this one is treated as not
  // installed and gets a plain install instead of an update.
  if (installed && session.checkInstalledOrSubscribedVersionIsNewerThan(*this)) installed = false;
  ApplicationActionType code = ActionType::install;
  if (installed) {
    // The comparison follows the way the installed version was detected, by uuid or by version
    // text. Detected by text with "1.2" installed, version "1.3" offers an update and version
    // "1.2" offers to install again. If the detection lacks the value to compare, installing again
    // is offered.
    const bool otherUuid = detection->source == InstalledVersionDetection::kByVersionUuid &&
                           detection->installedVersionUuid && uuid_ != detection->installedVersionUuid;
    const bool otherText = detection->source == InstalledVersionDetection::kByVersionText &&
                           detection->installedVersion && version_ != detection->installedVersion;
    code = otherUuid || otherText ? ActionType::update : ActionType::installAgain;
  }
  actionTypes_->add(code);
  if (app_->type == "PUBLIC") actionTypes_->add(ActionType::store);
  if (session.isSubscribedToAppWithUuid(app_->uuid) && !session.isVersionOfThisApp(*this)) {
    actionTypes_->add(ActionType::unsubscribe);
  }
}

// Passing `this` as the sender limits the handler to posts made by this very object, matching the
// post in `postActionTypeChanged()`. The caller has to keep the token.
platform::NotificationCenter::ObserverToken AppVersionModel::addActionTypeChangedObserver(
    std::function<void(const platform::Notification&)> handler) const {
  return platform::NotificationCenter::defaultCenter().addObserver(kActionTypeChangedNotification, this,
                                                                   std::move(handler));
}

void AppVersionModel::addActionTypeChangedObserver(const std::shared_ptr<const void>& observer,
                                                   std::function<void(const platform::Notification&)> handler) const {
  if (!heldObservers_) heldObservers_ = std::make_unique<HeldObservers>();
  auto& observers = *heldObservers_;
  // Dropping entries of observers that are gone also drops their tokens, so the list does not grow
  // as forms come and go. A handler that holds its observer through a `shared_ptr` would keep it
  // alive and defeat this.
  std::erase_if(observers, [](const auto& held) { return held.first.expired(); });
  // Observers are identified by ownership, not by address, so two pointers into the same owned
  // object count as one observer.
  const bool held = std::any_of(observers.begin(), observers.end(), [&](const auto& entry) {
    return !entry.first.owner_before(observer) && !observer.owner_before(entry.first);
  });
  // For an observer already held, the new handler is discarded and the first one stays in force.
  if (!held) observers.emplace_back(observer, addActionTypeChangedObserver(std::move(handler)));
}

void AppVersionModel::postActionTypeChanged() {
  // Must come before the post: handlers run during it and read the offered actions, which would
  // otherwise still be the old ones.
  validateActionType();
  platform::NotificationCenter::defaultCenter().post(kActionTypeChangedNotification, this);
}

}  // namespace brenvold
