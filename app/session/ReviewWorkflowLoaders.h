// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "app/olderclient/URLConnectionHandler.h"
#include "app/session/ReviewWorkflowModel.h"

namespace brenvold {

class LoadReviewWorkflowDelegate {
 public:
  virtual ~LoadReviewWorkflowDelegate() = default;
  /// The workflow, or none on any failure.
  virtual void reviewWorkflowLoaded(const std::shared_ptr<ReviewWorkflowModel>& workflow) = 0;
};

class LoadReviewWorkflowStepDelegate {
 public:
  virtual ~LoadReviewWorkflowStepDelegate() = default;
  /// The next step of the named version, or none. The app and version uuids are those of the load
  /// this answer belongs to, so that a form showing another version can ignore it.
  virtual void reviewWorkflowStepLoaded(const std::shared_ptr<const ReviewWorkflowStepModel>& step,
                                        const std::string& appUuid, const std::string& versionUuid) = 0;
};

/// Loads the organisation's review workflow; keeps the last one (a body that is not JSON re-reports
/// it). One load at a time. Main thread only.
class LoadReviewWorkflowHandler : public URLConnectionHandler {
 public:
  explicit LoadReviewWorkflowHandler(const std::shared_ptr<OlderClientSession>& session)
      : URLConnectionHandler(session) {
    fixConnectionTimeout();
  }
  bool loadReviewWorkflow(std::weak_ptr<LoadReviewWorkflowDelegate> delegate);
  const std::shared_ptr<ReviewWorkflowModel>& reviewWorkflowModel() const { return reviewWorkflowModel_; }

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 private:
  void report(const std::shared_ptr<ReviewWorkflowModel>& model);
  std::weak_ptr<LoadReviewWorkflowDelegate> delegate_;
  std::shared_ptr<ReviewWorkflowModel> reviewWorkflowModel_;
};

/// Loads the step a version in review would move to. One load at a time.
class LoadReviewWorkflowNextStepHandler : public URLConnectionHandler {
 public:
  explicit LoadReviewWorkflowNextStepHandler(const std::shared_ptr<OlderClientSession>& session)
      : URLConnectionHandler(session) {
    fixConnectionTimeout();
  }
  bool loadReviewWorkflowNextStep(std::weak_ptr<LoadReviewWorkflowStepDelegate> delegate, const std::string& appUuid,
                                  const std::string& versionUuid);
  const std::shared_ptr<const ReviewWorkflowStepModel>& reviewWorkflowNextStepModel() const { return nextStep_; }

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 private:
  void report(const std::shared_ptr<const ReviewWorkflowStepModel>& step);
  std::weak_ptr<LoadReviewWorkflowStepDelegate> delegate_;
  std::shared_ptr<const ReviewWorkflowStepModel> nextStep_;
  std::string appUuid_, versionUuid_;
};

}  // namespace brenvold
