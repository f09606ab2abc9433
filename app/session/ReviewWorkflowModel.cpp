// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewWorkflowModel.h"

#include "app/support/JsonHelper.h"

namespace brenvold {

ReviewWorkflowModel::ReviewWorkflowModel(bool active, std::vector<Step> steps) : workflowActive_(active) {
  for (auto& step : steps) addStep(std::move(step));
}

std::shared_ptr<ReviewWorkflowModel> ReviewWorkflowModel::initWithJson(const nlohmann::json& answer) {
  auto model = std::make_shared<ReviewWorkflowModel>();
  const auto results = JsonHelper::getArrayFromJson(answer, "results");
  if (!results || results->empty()) return model;
  const nlohmann::json& workflow = results->back();
  model->workflowActive_ = JsonHelper::getBoolFromJson(workflow, "active", false);
  if (const auto steps = JsonHelper::getArrayFromJson(workflow, "steps")) {
    for (const auto& element : *steps) {
      model->addStep(std::make_shared<ReviewWorkflowStepModel>(ReviewWorkflowStepModel::initWithJson(element)));
    }
  }
  return model;
}

void ReviewWorkflowModel::addStep(Step step) {
  if (!step || !step->uuid) return;
  for (auto& [uuid, existing] : steps_) {
    if (uuid == *step->uuid) {
      existing = std::move(step);
      return;
    }
  }
  steps_.emplace_back(*step->uuid, std::move(step));
}

ReviewWorkflowModel::Step ReviewWorkflowModel::step(const std::string& uuid) const {
  for (const auto& [key, step] : steps_) {
    if (key == uuid) return step;
  }
  return nullptr;
}

}  // namespace brenvold
