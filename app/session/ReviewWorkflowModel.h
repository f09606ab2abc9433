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
  /// are skipped. None for text that is no JSON.
  static std::shared_ptr<ReviewWorkflowModel> ofAnswer(std::string_view text);
  /// The same of an answer held as a tree.
  static std::shared_ptr<ReviewWorkflowModel> initWithJson(const nlohmann::json& answer);

  ReviewWorkflowModel() = default;
  ReviewWorkflowModel(bool active, std::vector<Step> steps);

  bool workflowActive() const { return workflowActive_; }
  /// The steps in workflow order.
  const std::vector<std::pair<std::string, Step>>& steps() const { return steps_; }
  /// The step with that uuid, or none.
  Step step(const std::string& uuid) const;

 private:
  void addStep(Step step);

  bool workflowActive_ = false;
  std::vector<std::pair<std::string, Step>> steps_;
  std::unordered_map<std::string, std::size_t> placeOf_;  ///< a step's uuid → its place in steps_
};

}  // namespace brenvold
