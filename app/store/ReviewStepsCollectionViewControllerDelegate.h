// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include "app/catalog/ReviewStep.h"

namespace brenvold {

/// The review list page, as the review-step strip sees it.
class ReviewStepsCollectionViewControllerDelegate {
 public:
  virtual ~ReviewStepsCollectionViewControllerDelegate() = default;
  virtual std::optional<ReviewStep> selectedReviewStep() const = 0;
  virtual void reviewStepSelected(const ReviewStep& step) = 0;
};

}  // namespace brenvold
