// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewWorkflowModel.h"

#include "platform/foundation/JsonCoding.h"

namespace brenvold {

namespace {

/// The steps of the workflow that have a uuid, each made a model as soon as it is read.
struct ReviewWorkflowSteps {
  std::vector<ReviewWorkflowModel::Step> steps;

  void add(OlderObject<ReviewWorkflowStepRecord>&& element) {
    if (!olderValue(element.record.uuid)) return;
    steps.push_back(
        std::make_shared<ReviewWorkflowStepModel>(ReviewWorkflowStepModel::initWithRecord(std::move(element.record))));
  }
};

struct ReviewWorkflowRecord {
  std::optional<OlderBool> active;
  std::optional<OlderEach<OlderObject<ReviewWorkflowStepRecord>, ReviewWorkflowSteps>> steps;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("active", r.active);
    f("steps", r.steps);
  }
};

/// The workflows answer: of its "results" the last element only.
struct ReviewWorkflowAnswer {
  std::optional<OlderLast<OlderObject<ReviewWorkflowRecord>>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

}  // namespace

ReviewWorkflowModel::ReviewWorkflowModel(bool active, std::vector<Step> steps) : workflowActive_(active) {
  for (auto& step : steps) addStep(std::move(step));
}

std::shared_ptr<ReviewWorkflowModel> ReviewWorkflowModel::ofAnswer(std::string_view text) {
  auto answer = decodeOlderAnswer<ReviewWorkflowAnswer>(text);
  if (!answer) return nullptr;
  auto workflow = olderRecord(olderValue(std::move(answer->results)));
  return std::make_shared<ReviewWorkflowModel>(olderValue(workflow.active).value_or(false),
                                               olderValue(std::move(workflow.steps)).steps);
}

std::shared_ptr<ReviewWorkflowModel> ReviewWorkflowModel::initWithJson(const nlohmann::json& answer) {
  auto model = ofAnswer(platform::dumpJson(answer));
  return model ? model : std::make_shared<ReviewWorkflowModel>();
}

void ReviewWorkflowModel::addStep(Step step) {
  if (!step || !step->uuid) return;
  const auto [place, added] = placeOf_.try_emplace(*step->uuid, steps_.size());
  if (!added) {
    steps_[place->second].second = std::move(step);
    return;
  }
  steps_.emplace_back(*step->uuid, std::move(step));
}

ReviewWorkflowModel::Step ReviewWorkflowModel::step(const std::string& uuid) const {
  const auto place = placeOf_.find(uuid);
  return place == placeOf_.end() ? nullptr : steps_[place->second].second;
}

}  // namespace brenvold
