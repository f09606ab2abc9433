// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/olderclient/URLConnectionHandler.h"
#include "app/session/AppVersionModel.h"
#include "app/support/OlderJsonValues.h"

namespace brenvold {

struct PublicAppPrice {
  std::optional<OlderDouble> value;
  std::optional<OlderText> currencyCode;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("value", r.value);
    f("currencyCode", r.currencyCode);
  }
};

/// One hit of the public store search.
struct PublicAppHit {
  std::optional<OlderText> id;
  std::optional<OlderText> name;
  std::optional<OlderText> iconUrl;
  std::optional<OlderText> countryCode;
  std::optional<OlderObject<PublicAppPrice>> price;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("id", r.id);
    f("name", r.name);
    f("iconUrl", r.iconUrl);
    f("countryCode", r.countryCode);
    f("price", r.price);
  }
};

/// One hit of the public store search, shown like a catalogue version. Its single action is
/// Request until a request was answered; the answer (Requested, Exists or Rejected) is kept per
/// store identifier in the settings and shown by later searches.
class PublicAppModel : public AppVersionModel {
 public:
  static constexpr const char* kDetailsLoadedNotification = "PublicApplicationDetailsLoadedNotification";
  /// The details were asked for and did not come (refused, unreadable, no connection); the model
  /// is the object.
  static constexpr const char* kDetailsFailedNotification = "PublicApplicationDetailsFailedNotification";
  /// User information: "message" (a text to show) and, when the request did not reach an answer,
  /// "failed": true, so that the form always leaves its sending state.
  static constexpr const char* kRequestedNotification = "PublicApplicationRequestedNotification";
  static constexpr std::int32_t kDetailsRequest = 4;
  static constexpr std::int32_t kAppRequest = 5;

  /// A hit of the search `session` (the user's) made.
  static std::shared_ptr<PublicAppModel> initWithRecord(PublicAppHit&& hit, std::weak_ptr<CatalogSession> session = {});
  /// The same of a hit held as a tree.
  static std::shared_ptr<PublicAppModel> initWithJson(const nlohmann::json& hit,
                                                      std::weak_ptr<CatalogSession> session = {});
  ~PublicAppModel() override;

  /// True when the details are loaded already or a request was started.
  bool loadDetails();
  /// Sends the request to the organisation (an empty comment is left out); whether it started.
  bool requestAppWithComment(const std::string& comment);

  const std::optional<std::string>& identifier() const { return identifier_; }
  double value() const { return value_; }
  const std::optional<std::string>& currencyCode() const { return currencyCode_; }
  bool detailsLoaded() const { return detailsLoaded_; }
  bool showRequestButton() const { return showRequestButton_; }
  void setShowRequestButton(bool show) { showRequestButton_ = show; }
  bool actionButtonEnabled() const { return !offers(ActionType::requested); }
  bool isDetailModelRequested() const { return connection() != nullptr; }
  /// Kept beside the hit's other fields: of a version's details a hit has the icon alone.
  const std::optional<std::string>& iconUrl() const override { return iconUrl_; }
  void setIconUrl(std::optional<std::string> value) override { iconUrl_ = std::move(value); }

  /// The country of every store call: the current locale's region.
  static std::string countryCode();

 protected:
  void loadingFinished(URLConnection& connection) override;
  void loadingFailed(URLConnection& connection) override;

 private:
  /// Posts the request notification; `message` goes into the user information when non-empty.
  void postRequested(const std::optional<std::string>& message, bool failed);
  void postDetailsFailed();

  std::optional<std::string> identifier_;
  std::optional<std::string> iconUrl_;
  std::optional<std::string> versionCode_;
  double value_ = -1;
  std::optional<std::string> currencyCode_;
  bool detailsLoaded_ = false;
  std::optional<std::string> countryCode_;
  bool showRequestButton_ = true;
};

}  // namespace brenvold

namespace brenvold {

class RequestPublicAppDelegate {
 public:
  virtual ~RequestPublicAppDelegate() = default;
  /// The hits, or none on failure.
  virtual void requestedPublicApplicationsLoaded(
      const std::optional<std::vector<std::shared_ptr<PublicAppModel>>>& apps) = 0;
};

/// Searches the public store through the server for a user. A new search cancels the running one
/// (whose delegate then hears nothing). Main thread only.
class RequestPublicAppHandler : public URLConnectionHandler {
 public:
  /// The hits ask `catalog` (the user's).
  RequestPublicAppHandler(const std::shared_ptr<OlderClientSession>& session,
                          std::weak_ptr<CatalogSession> catalog = {})
      : URLConnectionHandler(session), catalog_(std::move(catalog)) {
    fixConnectionTimeout();
  }
  /// False, with nothing sent, once the user has left or without a server.
  bool requestPublicApplications(const std::string& term, std::weak_ptr<RequestPublicAppDelegate> delegate);
  bool arePublicApplicationsRequested() const { return isBusy(); }
  const std::optional<std::vector<std::shared_ptr<PublicAppModel>>>& requestedApps() const { return requestedApps_; }

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 protected:
  /// The public store's search results.
  brenvoldkit::AnswerBounds answerBounds() const override { return brenvoldkit::kListAnswer; }

 private:
  void report();
  std::weak_ptr<CatalogSession> catalog_;
  std::weak_ptr<RequestPublicAppDelegate> delegate_;
  std::optional<std::vector<std::shared_ptr<PublicAppModel>>> requestedApps_;
};

}  // namespace brenvold
