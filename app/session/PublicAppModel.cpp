// SPDX-License-Identifier: Apache-2.0
#include "app/session/PublicAppModel.h"

#include "app/olderclient/OlderAnswerStatus.h"
#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/Locale.h"

namespace brenvold {

// Turns hits of the public store search into models, loads a hit's details, sends the organisation
// a request for an app, and runs the search itself. A model starts with one action, the one kept
// for its identifier or else Request. Details and app requests share the model's loading
// callbacks, where the request state picks how the answer is read and which notification goes out.
// The search handler reports to a delegate instead. Both reach the user's session through weak
// references, so they look it up again at each use and cope with its being gone.
std::shared_ptr<PublicAppModel> PublicAppModel::initWithRecord(PublicAppHit&& hit,
                                                               std::weak_ptr<CatalogSession> session) {
  auto model = std::make_shared<PublicAppModel>();
  model->setSession(std::move(session));
  model->identifier_ = olderValue(std::move(hit.id));
  model->name_ = olderValue(std::move(hit.name));
  model->iconUrl_ = olderValue(std::move(hit.iconUrl));
  model->countryCode_ = olderValue(std::move(hit.countryCode));
  auto price = olderRecord(std::move(hit.price));
  // Without a readable price the value is -1, which keeps an unknown price apart from a free app's
  // 0.
  model->value_ = olderValue(price.value).value_or(-1);
  model->currencyCode_ = olderValue(std::move(price.currencyCode));
  model->setReleaseStatus("REVIEW");
  model->actionTypes_ = ActionTypes();
  // Works only because the session was set on the model above; with the session gone or no
  // identifier, the action falls back to Request.
  const auto current = model->session();
  const auto kept = current && model->identifier_ ? current->publicAppActionType(*model->identifier_) : std::nullopt;
  model->actionTypes_->add(kept.value_or(ActionType::request));
  return model;
}

// The tree is written back to text so that the same tolerant decoder reads it. An unreadable hit
// becomes an empty one, so the result is a model without fields, not null.
std::shared_ptr<PublicAppModel> PublicAppModel::initWithJson(const nlohmann::json& hit,
                                                             std::weak_ptr<CatalogSession> session) {
  return initWithRecord(decodeOlderAnswer<PublicAppHit>(platform::dumpJson(hit)).value_or(PublicAppHit{}),
                        std::move(session));
}

PublicAppModel::~PublicAppModel() = default;

}  // namespace brenvold

#include "app/olderclient/URLConnection.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {

namespace {

// Shared by the details and the search calls, which append their own last part and query.
constexpr const char* kStorePath = "/vizaz/external/rest/appstores/APPLE";

std::string query(std::string_view text) { return platform::percentEncodeQueryValue(text); }

/// The strings of the details' "screenshots", the other elements dropped.
struct PublicAppScreenshots {
  std::vector<std::string> urls;

  void add(OlderString&& shot) {
    if (shot.value) urls.push_back(std::move(*shot.value));
  }
};

struct PublicAppDetails {
  std::optional<OlderEach<OlderString, PublicAppScreenshots>> screenshots;
  std::optional<OlderText> changelog;
  std::optional<OlderText> developerName;
  std::optional<OlderText> developerWeb;
  std::optional<OlderText> version;
  std::optional<OlderText> versionCode;
  std::optional<OlderText> description;
  std::optional<OlderText> link;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("screenshots", r.screenshots);
    f("changelog", r.changelog);
    f("developerName", r.developerName);
    f("developerWeb", r.developerWeb);
    f("version", r.version);
    f("versionCode", r.versionCode);
    f("description", r.description);
    f("link", r.link);
  }
};

/// The details answer: of its "results" the last element only.
struct PublicAppDetailsAnswer {
  std::optional<OlderLast<OlderObject<PublicAppDetails>>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

/// The app request's answer: a refusal names its reason as the last key of "errors".
struct AppRequestAnswer {
  std::optional<OlderLastKey> errors;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("errors", r.errors);
  }
};

struct PublicAppSearchAnswer {
  std::optional<OlderList<OlderObject<PublicAppHit>>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

}  // namespace

// A locale without a region gives an empty text, and the calls then go out with an empty country.
std::string PublicAppModel::countryCode() { return platform::Locale::current().regionCode().value_or(""); }

bool PublicAppModel::loadDetails() {
  // True is returned without a new notification, so a caller that finds the details loaded shows
  // them at once instead of waiting.
  if (detailsLoaded_) return true;
  cancelRequest();
  const auto current = session();
  const auto older = current ? current->olderClient() : nullptr;
  if (!older) return false;
  return startRequest(
      OlderRequest::serverUrl(*older, std::string(kStorePath) + "/details?country=" + query(countryCode()) +
                                          "&id=" + query(identifier_.value_or(""))),
      std::nullopt, "GET", kDetailsRequest);
}

bool PublicAppModel::requestAppWithComment(const std::string& comment) {
  cancelRequest();
  // A missing identifier is sent as a JSON null, so the "id" key is there either way.
  nlohmann::json body = {{"appstoreType", "APPLE"},
                         {"id", identifier_ ? nlohmann::json(*identifier_) : nlohmann::json()},
                         {"country", countryCode()}};
  if (!comment.empty()) body["comment"] = comment;
  const auto current = session();
  const auto older = current ? current->olderClient() : nullptr;
  if (older && startRequest(OlderRequest::apiUrl(*older, "/apps/requests"), body, "POST", kAppRequest)) return true;
  // A request that could not start is also announced as failed, unlike in loadDetails(), which
  // just returns false.
  postRequested(std::nullopt, true);
  return false;
}

void PublicAppModel::loadingFinished(URLConnection& connection) {
  const std::int32_t state = requestState();
  // The app request's refusal (422) names its reason; it is read below, never taken as done.
  const bool refusal = state == kAppRequest && answerNamesRefusal(OlderAnswerKind::refusal, connection.statusCode());
  const auto current = session();
  const auto older = current ? current->olderClient() : nullptr;
  // A refusal skips checkResponse(), so it is read even when the session is gone; that is why
  // `current` is tested again before each use below.
  if (!refusal && (!older || !older->checkResponse(connection, /*logout=*/true))) {
    OlderRequestLog::failure(connection);
    dropConnection();
    detailsLoaded_ = false;
    if (state == kAppRequest) postRequested(std::nullopt, true);
    if (state == kDetailsRequest) postDetailsFailed();
    return;
  }
  OlderRequestLog::success(connection, false);
  // Both branches decode the text before they drop the connection, and afterwards work with the
  // decoded answer alone.
  const auto& text = connection.responseString();
  if (state == kAppRequest) {
    auto answer = text ? decodeOlderAnswer<AppRequestAnswer>(*text) : std::nullopt;
    dropConnection();
    if (!answer) return postRequested(std::nullopt, true);
    actionTypes_ = ActionTypes();
    ApplicationActionType result = ActionType::requested;
    std::optional<std::string> message;
    const auto code = olderValue(std::move(answer->errors));
    // A 422 without a code gives neither a reason to show nor an action to map to, so it goes out
    // as failed.
    if (refusal && !code) {
      OlderRequestLog::failure(connection);
      postRequested(std::nullopt, true);
      return;
    }
    if (code) {
      message = current ? current->localizedErrorMessageForCode(*code) : std::nullopt;
      // An answer without a code stays at Requested. With one, "2003" gives Exists and "2007"
      // Rejected; "2004" gives Requested again, but now with a message. Other codes map to 0, and
      // the message alone carries the reason.
      result = code == "2003"   ? ActionType::exists
               : code == "2004" ? ActionType::requested
               : code == "2007" ? ActionType::rejected
                                : 0;
    }
    actionTypes_->add(result);
    // Stored under the store identifier, where initWithRecord() asks for it when a later search
    // brings the same app.
    if (current && identifier_) current->setActionType(result, *identifier_);
    showRequestButton_ = true;
    // Not failed, even for a refusal: the server did answer, and the message tells the user what
    // it said.
    postRequested(message, false);
    return;
  }
  auto answer = text ? decodeOlderAnswer<PublicAppDetailsAnswer>(*text) : std::nullopt;
  dropConnection();
  if (!answer) return postDetailsFailed();
  // A readable answer without results counts as loaded too, so later loadDetails() calls send
  // nothing.
  detailsLoaded_ = true;
  auto details = olderRecord(olderValue(std::move(answer->results)));
  editDetails().screenshotUrls = olderValue(std::move(details.screenshots)).urls;
  editDetails().changelog = olderValue(std::move(details.changelog));
  editRare().developerName = olderValue(std::move(details.developerName));
  editRare().developerWeb = olderValue(std::move(details.developerWeb));
  setVersion(olderValue(std::move(details.version)));
  versionCode_ = olderValue(std::move(details.versionCode));
  editDetails().appDescription = olderValue(std::move(details.description));
  editDetails().linkUrl = olderValue(std::move(details.link));
  platform::NotificationCenter::defaultCenter().post(kDetailsLoadedNotification, this);
}

void PublicAppModel::loadingFailed(URLConnection& connection) {
  const std::int32_t state = requestState();
  if (connection.error()) OlderRequestLog::connectionFailure(*connection.error());
  dropConnection();
  // This holds for a failed app request as well, so the next loadDetails() asks the server again.
  detailsLoaded_ = false;
  if (state == kAppRequest) postRequested(std::nullopt, true);
  if (state == kDetailsRequest) postDetailsFailed();
}

void PublicAppModel::postDetailsFailed() {
  platform::NotificationCenter::defaultCenter().post(kDetailsFailedNotification, this);
}

// Both keys are optional: an empty message is left out, and "failed" is present only when true, so
// observers must test for the keys before reading them.
void PublicAppModel::postRequested(const std::optional<std::string>& message, bool failed) {
  nlohmann::json info = nlohmann::json::object();
  if (message && !message->empty()) info["message"] = *message;
  if (failed) info["failed"] = true;
  platform::NotificationCenter::defaultCenter().post(kRequestedNotification, this, info);
}

bool RequestPublicAppHandler::requestPublicApplications(const std::string& term,
                                                        std::weak_ptr<RequestPublicAppDelegate> delegate) {
  cancelURLConnection();
  delegate_ = std::move(delegate);
  // Encoded once here, since the same text serves as both country and locale: region "DE" gives
  // "country=DE&locale=DE".
  const std::string country = query(PublicAppModel::countryCode());
  // None once the user has left.
  const auto current = session();
  // The old search is cancelled and the delegate replaced by now. On false the new delegate is not
  // called, so the caller has to handle that result itself.
  if (!current || !current->serverUrl()) return false;
  const auto request = requestWithUrlString(serverUrl(std::string(kStorePath) + "/search?country=" + country +
                                                      "&locale=" + country + "&term=" + query(term)));
  return request && connectionWithRequest(*request) != nullptr;
}

void RequestPublicAppHandler::connectionDidFinishLoading(URLConnection& connection) {
  if (!answerSucceeded(connection, /*logout=*/true)) {
    OlderRequestLog::failure(connection);
    dropConnection();
    // None, not an empty list, is how the delegate learns of a failure.
    requestedApps_.reset();
    return report();
  }
  OlderRequestLog::success(connection, false);
  const auto text = connection.responseText();
  auto answer = text ? decodeOlderAnswer<PublicAppSearchAnswer>(*text) : std::nullopt;
  // The body is read: it goes before the hits' models are made.
  connection.takeResponseData();
  if (answer) {
    // A readable answer without results leaves an empty list, so the delegate can tell "no hits"
    // from a failed search.
    if (!requestedApps_) requestedApps_.emplace();
    requestedApps_->clear();
    if (answer->results) {
      requestedApps_->reserve(answer->results->elements.size());
      for (auto& hit : answer->results->elements) {
        // Each hit's fields are moved into its model, and the model gets its own weak reference to
        // the catalogue session.
        requestedApps_->push_back(PublicAppModel::initWithRecord(std::move(hit.record), catalog_));
      }
    }
  }
  // Dropped before the report: a delegate may start a new search from its callback, and dropping
  // afterwards would hit that search's connection.
  dropConnection();
  report();
}

void RequestPublicAppHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  dropConnection();
  requestedApps_.reset();
  report();
}

void RequestPublicAppHandler::report() {
  // Keeps the handler, and the list passed by reference, alive if the delegate lets go of its last
  // owner during the call. The handler must therefore be owned by a shared_ptr.
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->requestedPublicApplicationsLoaded(requestedApps_);
}

}  // namespace brenvold
