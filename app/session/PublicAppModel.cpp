// SPDX-License-Identifier: Apache-2.0
#include "app/session/PublicAppModel.h"

#include "app/olderclient/OlderAnswerStatus.h"
#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "app/support/JsonHelper.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/Locale.h"

namespace brenvold {

std::shared_ptr<PublicAppModel> PublicAppModel::initWithJson(const nlohmann::json& hit,
                                                             std::weak_ptr<CatalogSession> session) {
  auto model = std::make_shared<PublicAppModel>();
  model->dataManager_ = std::move(session);
  model->identifier_ = JsonHelper::getStringFromJson(hit, "id");
  model->name_ = JsonHelper::getStringFromJson(hit, "name");
  model->iconUrl_ = JsonHelper::getStringFromJson(hit, "iconUrl");
  model->countryCode_ = JsonHelper::getStringFromJson(hit, "countryCode");
  if (const auto price = JsonHelper::getDictionaryFromJson(hit, "price")) {
    model->value_ = JsonHelper::getDoubleFromJson(*price, "value", -1);
    model->currencyCode_ = JsonHelper::getStringFromJson(*price, "currencyCode");
  }
  model->releaseStatus_ = "REVIEW";
  model->actionTypes_ = ActionTypes();
  const auto current = model->session();
  const auto kept = current && model->identifier_ ? current->publicAppActionType(*model->identifier_) : std::nullopt;
  model->actionTypes_->add(kept.value_or(ActionType::request));
  return model;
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

constexpr const char* kStorePath = "/vizaz/external/rest/appstores/APPLE";

std::string query(std::string_view text) { return platform::percentEncodeQueryValue(text); }

}  // namespace

std::string PublicAppModel::countryCode() { return platform::Locale::current().regionCode().value_or(""); }

bool PublicAppModel::loadDetails() {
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
  nlohmann::json body = {{"appstoreType", "APPLE"},
                         {"id", identifier_ ? nlohmann::json(*identifier_) : nlohmann::json()},
                         {"country", countryCode()}};
  if (!comment.empty()) body["comment"] = comment;
  const auto current = session();
  const auto older = current ? current->olderClient() : nullptr;
  if (older && startRequest(OlderRequest::apiUrl(*older, "/apps/requests"), body, "POST", kAppRequest)) return true;
  postRequested(std::nullopt, true);
  return false;
}

void PublicAppModel::loadingFinished(URLConnection& connection) {
  const std::int32_t state = requestState_;
  // The app request's refusal (422) names its reason; it is read below, never taken as done.
  const bool refusal = state == kAppRequest && answerNamesRefusal(OlderAnswerKind::refusal, connection.statusCode());
  const auto current = session();
  const auto older = current ? current->olderClient() : nullptr;
  if (!refusal && (!older || !older->checkResponse(connection, /*logout=*/true))) {
    OlderRequestLog::failure(connection);
    connection_.reset();
    detailsLoaded_ = false;
    if (state == kAppRequest) postRequested(std::nullopt, true);
    return;
  }
  OlderRequestLog::success(connection, false);
  const auto& json = connection.responseJson();
  if (!json) {
    connection_.reset();
    if (state == kAppRequest) postRequested(std::nullopt, true);
    return;
  }
  connection_.reset();
  if (state == kAppRequest) {
    actionTypes_ = ActionTypes();
    ApplicationActionType result = ActionType::requested;
    std::optional<std::string> message;
    // The keys of "errors" in document order: the parsed value does not keep it.
    auto parsed = platform::parseJson(*connection.responseString(), {.allowFragments = true});
    const auto ordered = parsed ? std::move(parsed).value() : platform::Json();
    const auto errors = ordered.is_object() ? ordered.find("errors") : ordered.end();
    const bool named = ordered.is_object() && errors != ordered.end() && errors->is_object() && !errors->empty();
    if (refusal && !named) {
      OlderRequestLog::failure(connection);
      postRequested(std::nullopt, true);
      return;
    }
    if (named) {
      const std::string code = std::prev(errors->end()).key();
      message = current ? current->localizedErrorMessageForCode(code) : std::nullopt;
      result = code == "2003"   ? ActionType::exists
               : code == "2004" ? ActionType::requested
               : code == "2007" ? ActionType::rejected
                                : 0;
    }
    actionTypes_->add(result);
    if (current && identifier_) current->setActionType(result, *identifier_);
    showRequestButton_ = true;
    postRequested(message, false);
    return;
  }
  detailsLoaded_ = true;
  const auto results = JsonHelper::getArrayFromJson(*json, "results");
  const nlohmann::json details = results && !results->empty() ? results->back() : nlohmann::json::object();
  screenshotUrls_.clear();
  if (const auto shots = JsonHelper::getArrayFromJson(details, "screenshots")) {
    for (const auto& shot : *shots) {
      if (shot.is_string()) screenshotUrls_.push_back(shot.get<std::string>());
    }
  }
  changelog_ = JsonHelper::getStringFromJson(details, "changelog");
  editRare().developerName = JsonHelper::getStringFromJson(details, "developerName");
  editRare().developerWeb = JsonHelper::getStringFromJson(details, "developerWeb");
  version_ = JsonHelper::getStringFromJson(details, "version");
  versionCode_ = JsonHelper::getStringFromJson(details, "versionCode");
  appDescription_ = JsonHelper::getStringFromJson(details, "description");
  linkUrl_ = JsonHelper::getStringFromJson(details, "link");
  platform::NotificationCenter::defaultCenter().post(kDetailsLoadedNotification, this);
}

void PublicAppModel::loadingFailed(URLConnection& connection) {
  const std::int32_t state = requestState_;
  if (connection.error()) OlderRequestLog::connectionFailure(*connection.error());
  connection_.reset();
  detailsLoaded_ = false;
  if (state == kAppRequest) postRequested(std::nullopt, true);
}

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
  const std::string country = query(PublicAppModel::countryCode());
  // None once the user has left.
  const auto current = session();
  if (!current || !current->serverUrl()) return false;
  const auto request = requestWithUrlString(serverUrl(std::string(kStorePath) + "/search?country=" + country +
                                                      "&locale=" + country + "&term=" + query(term)));
  return request && connectionWithRequest(*request) != nullptr;
}

void RequestPublicAppHandler::connectionDidFinishLoading(URLConnection& connection) {
  if (!answerSucceeded(connection, /*logout=*/true)) {
    OlderRequestLog::failure(connection);
    dropConnection();
    requestedApps_.reset();
    return report();
  }
  OlderRequestLog::success(connection, false);
  if (const auto& json = connection.responseJson()) {
    if (!requestedApps_) requestedApps_.emplace();
    requestedApps_->clear();
    if (const auto results = JsonHelper::getArrayFromJson(*json, "results")) {
      for (const auto& hit : *results) requestedApps_->push_back(PublicAppModel::initWithJson(hit, catalog_));
    }
  }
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
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->requestedPublicApplicationsLoaded(requestedApps_);
}

}  // namespace brenvold
