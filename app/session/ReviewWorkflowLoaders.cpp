// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewWorkflowLoaders.h"

#include "app/olderclient/OlderClientSession.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {

namespace {

/// The next-step answer: of its "results" the last element only.
struct NextStepAnswer {
  std::optional<OlderLast<OlderObject<ReviewWorkflowStepRecord>>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

}  // namespace

bool LoadReviewWorkflowHandler::loadReviewWorkflow(std::weak_ptr<LoadReviewWorkflowDelegate> delegate) {
  // Checked before the delegate is stored, so a refused call leaves the running load with its own
  // delegate.
  if (isBusy()) return false;
  delegate_ = std::move(delegate);
  const auto request = apiRequest("/workflows");
  // True means that a connection was started. When no request could be made, the result is false
  // and this method does not call the delegate.
  return request && connectionWithRequest(*request) != nullptr;
}

void LoadReviewWorkflowHandler::connectionDidFinishLoading(URLConnection& connection) {
  if (!answerSucceeded(connection)) {
    OlderRequestLog::failure(connection);
    dropConnection();
    return report(nullptr);
  }
  OlderRequestLog::success(connection);
  const auto& text = connection.responseString();
  // The stored workflow is replaced only by an answer that could be decoded.
  if (auto model = text ? ReviewWorkflowModel::ofAnswer(*text) : nullptr) reviewWorkflowModel_ = std::move(model);
  // Dropped only after the text has been decoded, since the text may belong to the connection, and
  // before the delegate is called.
  dropConnection();
  report(reviewWorkflowModel_);
}

void LoadReviewWorkflowHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  // The delegate hears none, while reviewWorkflowModel_ keeps the last workflow loaded.
  dropConnection();
  report(nullptr);
}

void LoadReviewWorkflowHandler::report(const std::shared_ptr<ReviewWorkflowModel>& model) {
  // Keeps the handler, and the member that model may refer to, alive if the delegate lets go of
  // its last reference during the call. The handler must therefore be owned by a shared_ptr.
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->reviewWorkflowLoaded(model);
}

bool LoadReviewWorkflowNextStepHandler::loadReviewWorkflowNextStep(
    std::weak_ptr<LoadReviewWorkflowStepDelegate> delegate, const std::string& appUuid,
    const std::string& versionUuid) {
  if (isBusy()) return false;
  delegate_ = std::move(delegate);
  // Remembered for report, which hands them back with the step. The busy check above keeps them
  // from changing under a running load.
  appUuid_ = appUuid;
  versionUuid_ = versionUuid;
  // Each uuid is encoded as one path segment, so a slash inside it cannot split the path: "a/b"
  // becomes "a%2Fb".
  const auto request = apiRequest("/apps/" + platform::percentEncodePathSegment(appUuid) + "/versions/" +
                                  platform::percentEncodePathSegment(versionUuid) + "/workflow/nextStep");
  return request && connectionWithRequest(*request) != nullptr;
}

void LoadReviewWorkflowNextStepHandler::connectionDidFinishLoading(URLConnection& connection) {
  if (!answerSucceeded(connection)) {
    OlderRequestLog::failure(connection);
    dropConnection();
    return report(nullptr);
  }
  OlderRequestLog::success(connection);
  const auto& text = connection.responseString();
  if (auto answer = text ? decodeOlderAnswer<NextStepAnswer>(*text) : std::nullopt) {
    // Cleared first, so an answer whose "results" hold no element reports none instead of the step
    // loaded before.
    nextStep_.reset();
    if (auto last = olderValue(std::move(answer->results))) {
      nextStep_ =
          std::make_shared<ReviewWorkflowStepModel>(ReviewWorkflowStepModel::initWithRecord(std::move(last->record)));
    }
  }
  dropConnection();
  report(nextStep_);
}

void LoadReviewWorkflowNextStepHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  dropConnection();
  report(nullptr);
}

void LoadReviewWorkflowNextStepHandler::report(const std::shared_ptr<const ReviewWorkflowStepModel>& step) {
  // As in the workflow handler, this holds the object and its members until the delegate returns.
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->reviewWorkflowStepLoaded(step, appUuid_, versionUuid_);
}

}  // namespace brenvold
