// SPDX-License-Identifier: Apache-2.0
// The requests a version sends itself: review decisions (answered at the response header) and,
// for public store apps, their details and requests.
#include "app/session/AppVersionModel.h"

#include "app/olderclient/OlderAnswerStatus.h"
#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "app/olderclient/URLConnection.h"
#include "app/olderclient/URLConnectionHandler.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/session/ApplicationListModel.h"
#include "app/support/StringHelpers.h"
#include "kit/core/AnswerBounds.h"
#include "platform/foundation/LocalizableKey.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {

/// The connection holds its delegate strongly; this one reaches the version only while it lives.
class AppVersionModel::ConnectionEvents : public URLConnectionDelegate {
 public:
  explicit ConnectionEvents(std::weak_ptr<AppVersionModel> version) : version_(std::move(version)) {}

  std::optional<platform::URLRequest> willSendRequest(URLConnection&, platform::URLRequest request,
                                                      const platform::HTTPURLResponse& redirect) override {
    // The redirect is logged and the request goes back unchanged, so it is followed as proposed.
    OlderRequestLog::redirect("", request, redirect);
    return request;
  }
  void didReceiveResponse(URLConnection& connection, const platform::HTTPURLResponse&) override {
    // The shared pointer from live() keeps the version alive until responseReceived returns, even
    // if its other owners let go meanwhile.
    if (auto version = live(connection)) version->responseReceived(connection);
  }
  void connectionDidFinishLoading(URLConnection& connection) override {
    if (auto version = live(connection)) version->loadingFinished(connection);
  }
  void didFailWithError(URLConnection& connection, const platform::NetworkError&) override {
    if (auto version = live(connection)) version->loadingFailed(connection);
  }

 private:
  /// The version, when this connection is still the one it runs.
  std::shared_ptr<AppVersionModel> live(URLConnection& connection) const {
    // Comparing addresses filters out late events: once cancelRequest has emptied the slot or
    // startRequest has filled it with a newer connection, the older one no longer matches and its
    // callbacks are ignored.
    auto version = version_.lock();
    return version && version->connection().get() == &connection ? version : nullptr;
  }
  std::weak_ptr<AppVersionModel> version_;
};

namespace {

// A missing id becomes an empty path segment, not an error.
std::string segment(const std::optional<std::string>& text) {
  return platform::percentEncodePathSegment(text.value_or(""));
}

}  // namespace

// Starts a request and makes it the version's current one, replacing any that is running. Every
// early return comes before cancelRequest, so a missing session, client or server URL, or a text
// that does not parse as a URL, leaves the running request and its state untouched.
bool AppVersionModel::startRequest(const std::string& urlText, const std::optional<Json>& body,
                                   const std::string& method, std::int32_t requestState) {
  const auto current = session();
  const auto older = current ? current->olderClient() : nullptr;
  if (!older || !older->serverUrl()) return false;
  auto url = platform::URL::fromString(urlText);
  if (!url) return false;
  auto request =
      OlderRequest::prepared(*url, platform::Seconds(static_cast<float>(older->connectionTimeout())), *older);
  URLRequestUserAgent::setJsonBody(request, body, method);
  brenvoldkit::boundAnswer(request, brenvoldkit::kRecordAnswer);
  // The old connection has to go before the new state is written, because both share the one
  // decision record.
  cancelRequest();
  auto& decision = editDecision();
  // Stored before the connection is created, since responseReceived reads it to tell which kind of
  // request was answered.
  decision.requestState = requestState;
  // The request is the user's: it ends unanswered once the user has left.
  decision.connection =
      URLConnection::create(std::move(request), std::make_shared<ConnectionEvents>(weak_from_this()), older->token());
  return decision.connection != nullptr;
}

void AppVersionModel::cancelRequest() {
  if (!decision_) return;
  // Moving the pointer out empties the slot before cancel() runs, so an event raised during the
  // cancel already fails the check in live(). The request state keeps its last value.
  if (auto connection = std::move(decision_->connection)) connection->cancel();
}

void AppVersionModel::applyWorkflowNextStep(std::shared_ptr<const ReviewWorkflowStepModel> step) {
  auto& decision = editDecision();
  // Evaluated before the step is moved on the next line; after that the pointer would be null and
  // the result would be RELEASE each time.
  decision.splitPermissionNextStep = step ? "REVIEW" : "RELEASE";
  decision.workflowNextStep = std::move(step);
}

// Adds a localized note for a decision taken on a NATIVE app that is not installed; in other cases
// the comment comes back as given. An empty comment yields the note alone, otherwise the note
// follows after a blank line.
std::string AppVersionModel::prepareCommentWithNoteIfAppIsNotInstalled(bool approve, const std::string& comment) const {
  if (app_->type != "NATIVE" || detectInstallationStatus() != CatalogSession::kNotInstalled) return comment;
  const std::string note =
      localizedStringForKey(approve ? "ApproveNativeAppWithoutInstallation" : "RejectNativeAppWithoutInstallation");
  return comment.empty() ? note : comment + "\n\n" + note;
}

// Maps the decision and the current release status to a request. Pairs without an entry, such as
// approving in RELEASE or having no status at all, send nothing and return false.
bool AppVersionModel::requestAction(bool approve, const std::string& comment) {
  // Recorded even when the action is blocked or no pair matches below.
  editDecision().forApprove = approve;
  if (blockAction_) return false;
  const std::string status = releaseStatus().value_or("");
  if (approve && status == "DEVELOPMENT") return moveApplication(comment, "REVIEW");
  // With a further workflow step the target stays REVIEW, so the version remains in review for
  // that step; without one, approval leads to RELEASE.
  if (approve && status == "REVIEW") return approveApplication(comment, workflowNextStep() ? "REVIEW" : "RELEASE");
  if (!approve && status == "REVIEW") return rejectApplication(comment, "ARCHIVE");
  if (!approve && status == "DEVELOPMENT") return moveApplication(comment, "ARCHIVE");
  if (!approve && status == "RELEASE") return moveApplication(comment, "REVIEW");
  return false;
}

bool AppVersionModel::sendReviewRequest(const char* action, const std::string& comment,
                                        const std::string& releaseStatus, bool alwaysComment,
                                        std::int32_t requestState) {
  editDecision().destReleaseStatus = releaseStatus;
  if (isActionRunning()) return false;
  // Reached only when no action is running, so the failure mark of an earlier attempt lasts until
  // a new one really begins.
  editDecision().lastRequestFailed = false;
  Json body = {{"releaseStatus", releaseStatus}};
  // A rejection carries the comment field even when it is blank: rejecting with no text sends both
  // releaseStatus ARCHIVE and an empty comment, while approving with no text sends releaseStatus
  // alone.
  if (alwaysComment || !comment.empty()) body["comment"] = comment;
  const auto current = session();
  const auto older = current ? current->olderClient() : nullptr;
  if (!older) return false;
  // The action text is appended unencoded, which lets it be a path part such as /approve or a
  // query such as ?field=releaseStatus.
  return startRequest(
      OlderRequest::apiUrl(*older, "/apps/" + segment(app_->uuid) + "/versions/" + segment(uuid_.value()) + action),
      body, "PUT", requestState);
}

bool AppVersionModel::approveApplication(const std::string& comment, const std::string& releaseStatus) {
  return sendReviewRequest("/approve", comment, releaseStatus, false, kApproveRequest);
}

bool AppVersionModel::rejectApplication(const std::string& comment, const std::string& releaseStatus) {
  return sendReviewRequest("/reject", comment, releaseStatus, true, kRejectRequest);
}

bool AppVersionModel::moveApplication(const std::string& comment, const std::string& releaseStatus) {
  return sendReviewRequest("/move", comment, releaseStatus, false, kMoveRequest);
}

// Leaves forApprove as it is, so the success message picked in responseReceived depends on the
// value stored beforehand.
bool AppVersionModel::releaseApplicationToState(const std::string& releaseStatus) {
  return sendReviewRequest("?field=releaseStatus", "", releaseStatus, false, kReleaseRequest);
}

void AppVersionModel::responseReceived(URLConnection& connection) {
  // Public store requests are judged when their body is complete.
  const std::int32_t state = requestState();
  // The connection is kept here, so live() still matches it when loading finishes.
  if (state == 4 || state == 5) return;
  OlderRequestLog::success(connection);
  dropConnection();
  const char* key = nullptr;
  switch (state) {
    case kApproveRequest:
      key = platform::localizableKey("%@ was successfully approved!");
      break;
    case kMoveRequest:
      key = platform::localizableKey("%@ was successfully moved!");
      break;
    case kRejectRequest:
      key = platform::localizableKey("%@ was successfully rejected!");
      break;
    case kReleaseRequest:
      // The status read here is still the one being left, because setReleaseStatus runs further
      // down. An approved version leaving DEVELOPMENT is therefore announced as ready for review,
      // and one leaving REVIEW as released. Any other status leaves the key null and the message
      // empty.
      if (!forApprove())
        key = platform::localizableKey("%@ was successfully rejected!");
      else if (releaseStatus() == "DEVELOPMENT")
        key = platform::localizableKey("%@ is ready for review!");
      else if (releaseStatus() == "REVIEW")
        key = platform::localizableKey("%@ was successfully released!");
      break;
  }
  const std::string message = key ? stringWithFormat(localizedStringForKey(key), {name_.value_or("")}) : "";
  const auto status = connection.statusCode();
  const auto current = session();
  // A refusal is said, never shown as done.
  if (answerSucceeds(OlderAnswerKind::decision, status)) {
    // The target status is adopted only after a successful answer; a refusal keeps the old one.
    setReleaseStatus(destReleaseStatus());
    validateActionType();
    // Without a session the new status still stands; only the notification, the list update and
    // the reload are skipped.
    if (current) {
      current->showNotificationWithMessage(message);
      if (const auto list = current->applicationList()) list->validateStatusForApp(shared_from_this());
      current->reloadAppsAndInstalledApps();
    }
  } else {
    editDecision().lastRequestFailed = true;
    if (current) current->showErrorAlert(localizedStringForKey("Error"), localizedStringForKey("ReviewRequestFailed"));
  }
  postActionTypeChanged();
}

void AppVersionModel::loadingFailed(URLConnection& connection) {
  // Logged while the connection is still held, and only if it carries an error.
  if (connection.error()) OlderRequestLog::connectionFailure(*connection.error());
  dropConnection();
  editDecision().lastRequestFailed = true;
  if (const auto current = session()) {
    current->showErrorAlert(localizedStringForKey("Error"), localizedStringForKey("ReviewRequestFailed"));
  }
  // Posted after failures as well as answers, so observers also learn that the action has ended.
  postActionTypeChanged();
}

}  // namespace brenvold
