// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/session/ReviewWorkflowStepModel.h"

namespace brenvold {

/// The organisation's review workflow: whether it is switched on and its steps in order, keyed by
/// step uuid (a later step with the same uuid replaces the earlier one in place).
class ReviewWorkflowModel {
 public:
  using Step = std::shared_ptr<const ReviewWorkflowStepModel>;

  /// From the workflows answer's text: its last element of "results" (the others are skipped);
  /// none of it gives an inactive workflow without steps. Steps without a uuid cannot be keyed and
  /// are skipped. The model is made while the answer is read, within what its size allows. None for
  /// text that is no JSON or whose model would cost more.
  static std::shared_ptr<ReviewWorkflowModel> ofAnswer(std::string_view text);
  /// The same of an answer held as a tree.
  static std::shared_ptr<ReviewWorkflowModel> initWithJson(const nlohmann::json& answer);

  ReviewWorkflowModel() = default;
  ReviewWorkflowModel(bool active, std::vector<Step> steps);

  bool workflowActive() const { return workflowActive_; }
  /// The steps in workflow order, each with a uuid.
  const std::vector<Step>& steps() const { return steps_; }
  /// The step with that uuid, or none.
  Step step(std::string_view uuid) const;
  /// Adds a step at the end, or in the place of the step of its uuid; one without uuid is skipped.
  void addStep(Step step);

 private:
  bool workflowActive_ = false;
  std::vector<Step> steps_;
  /// A step's uuid (a view of the step's own) → its place in steps_.
  std::unordered_map<std::string_view, std::size_t> placeOf_;
};

}  // namespace brenvold
