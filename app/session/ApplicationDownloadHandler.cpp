// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationDownloadHandler.h"

#include <optional>

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "app/session/CatalogSession.h"
#include "app/support/JsonHelper.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {

namespace {

nlohmann::ordered_json filterObject(const std::shared_ptr<CatalogSession>& session) {
  using Json = nlohmann::ordered_json;
  Json filters = Json::array();
  filters.push_back({{"fieldName", "type"}, {"type", "stringEnum"}, {"values", {"NATIVE", "WEBCLIP", "PUBLIC"}}});
  filters.push_back({{"fieldName", "platforms"}, {"type", "string"}, {"value", "iOS"}});
  const auto user = session ? session->userRights() : nullptr;
  if (!user || !user->versionHasSplitPermissions()) {
    Json states = {"RELEASE"};
    if (user && user->appFilterShouldIncludeReviewAndDevelopment()) {
      states.push_back("REVIEW");
      states.push_back("DEVELOPMENT");
    }
    filters.push_back({{"fieldName", "versions.releaseStatus"}, {"type", "stringEnum"}, {"values", states}});
  }
  return {{"type", "logOp"}, {"operation", "AND"}, {"filters", filters}};
}

}  // namespace

std::string requestLocale() {
  static const std::string locale = [] {
    const auto& bundle = platform::Bundle::main();
    std::string text = bundle.localizedString("Localization");
    return text == "Localization" ? bundle.developmentRegion() : text;
  }();
  return locale;
}

std::string ApplicationDownloadHandler::applicationsFilterFor(const std::shared_ptr<CatalogSession>& catalog) {
  const auto filter = filterObject(catalog);
  platform::Log::debug("catalog", [&] { return "Filter for loading apps: " + filter.dump(2); });
  return stringWithPercentEscape(filter.dump());
}

const std::string& ApplicationDownloadHandler::applicationsFilter() {
  if (!filter_) filter_ = applicationsFilterFor(catalog_.lock());
  return *filter_;
}

bool ApplicationDownloadHandler::loadApplicationList(std::weak_ptr<ApplicationDownloadDelegate> delegate) {
  // Nothing is built for a user who has left.
  if (isBusy() || !session()) return false;
  delegate_ = std::move(delegate);
  const auto request = apiRequest("/apps?locale=" + platform::percentEncodeQueryValue(requestLocale()) +
                                  "&filter=" + applicationsFilter());
  return request && connectionWithRequest(*request) != nullptr;
}

void ApplicationDownloadHandler::connectionDidFinishLoading(URLConnection& connection) {
  if (!answerSucceeded(connection, /*logout=*/true)) {
    OlderRequestLog::failure(connection);
    dropConnection();
    applicationList_.reset();
    return report(nullptr);
  }
  OlderRequestLog::success(connection, false);
  // Read in place; only a body that is no UTF-8 is converted first (from Latin-1, as the older
  // reader takes it).
  if (const auto text = connection.responseText()) {
    auto list = applicationList_ ? applicationList_ : std::make_shared<ApplicationListModel>(catalog_);
    const auto reading = list->reinitWithAnswer(*text);
    // The body is read: it goes before the screens take the list.
    connection.takeResponseData();
    if (reading == AppListAnswer::Reading::tooLarge) {
      // Its records would cost more than its size allows: it fails as an answer beyond its bound,
      // told as what it is.
      dropConnection();
      applicationList_.reset();
      return report(nullptr, std::make_shared<platform::NetworkError>(platform::NetworkError::recordsTooCostly(
                                 "the app list's records would take more than its size allows")));
    }
    if (reading == AppListAnswer::Reading::read) applicationList_ = std::move(list);
  }
  dropConnection();
  if (!applicationList_) {
    // An empty body, or one that is no JSON (cut short, nested too deep): the answer, not the
    // transport, failed.
    return report(nullptr, std::make_shared<platform::NetworkError>(platform::NetworkError::Kind::badServerResponse,
                                                                    "the app list is no JSON"));
  }
  report(applicationList_);
}

void ApplicationDownloadHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  dropConnection();
  applicationList_.reset();
  report(nullptr, std::make_shared<platform::NetworkError>(error));
}

void ApplicationDownloadHandler::report(const std::shared_ptr<ApplicationListModel>& list,
                                        const platform::ErrorPtr& error) {
  // Keeps this handler alive while its delegate reacts (it may start the next load).
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->applicationListLoaded(list, error);
}

}  // namespace brenvold
