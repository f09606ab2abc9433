// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewWorkflowModel.h"

#include <unordered_map>

#include "platform/foundation/JsonCoding.h"

namespace brenvold {

namespace {

/// The steps of the workflow that have a uuid, each made a model as soon as it is read: a step of
/// a uuid met before takes the earlier one's place, as in the workflow's map.
struct ReviewWorkflowSteps {
  std::vector<ReviewWorkflowModel::Step> steps;
  std::unordered_map<std::string, std::size_t> placeOf;

  /// Whether the step takes a place of its own.
  bool add(OlderObject<ReviewWorkflowStepRecord>&& element) {
    auto uuid = olderValue(element.record.uuid);
    if (!uuid) return false;
    auto step =
        std::make_shared<ReviewWorkflowStepModel>(ReviewWorkflowStepModel::initWithRecord(std::move(element.record)));
    const auto [place, added] = placeOf.try_emplace(std::move(*uuid), steps.size());
    if (!added) {
      steps[place->second] = std::move(step);
      return false;
    }
    steps.push_back(std::move(step));
    return true;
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
