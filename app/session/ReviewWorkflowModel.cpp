// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewWorkflowModel.h"

#include <unordered_map>

#include "platform/foundation/JsonCoding.h"

namespace brenvold {

namespace {

/// The workflow's model, its steps each added as soon as it is read: made while the answer's
/// reading counts what it takes.
struct ReviewWorkflowSteps {
  std::shared_ptr<ReviewWorkflowModel> model;

  void add(OlderObject<ReviewWorkflowStepRecord>&& element) {
    if (!element.record.uuid || !element.record.uuid->value) return;
    if (!model) model = std::make_shared<ReviewWorkflowModel>();
    model->addStep(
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
  auto model = olderValue(std::move(workflow.steps)).model;
  if (!model) model = std::make_shared<ReviewWorkflowModel>();
  model->workflowActive_ = olderValue(workflow.active).value_or(false);
  return model;
}

std::shared_ptr<ReviewWorkflowModel> ReviewWorkflowModel::initWithJson(const nlohmann::json& answer) {
  auto model = ofAnswer(platform::dumpJson(answer));
  return model ? model : std::make_shared<ReviewWorkflowModel>();
}

void ReviewWorkflowModel::addStep(Step step) {
  if (!step || !step->uuid) return;
  const auto place = placeOf_.find(*step->uuid);
  if (place == placeOf_.end()) {
    placeOf_.emplace(*step->uuid, steps_.size());
    steps_.push_back(std::move(step));
    return;
  }
  // The key views the uuid of the step it replaces: keyed anew by the new one's.
  auto entry = placeOf_.extract(place);
  entry.key() = *step->uuid;
  steps_[entry.mapped()] = std::move(step);
  placeOf_.insert(std::move(entry));
}

ReviewWorkflowModel::Step ReviewWorkflowModel::step(std::string_view uuid) const {
  const auto place = placeOf_.find(uuid);
  return place == placeOf_.end() ? nullptr : steps_[place->second];
}

}  // namespace brenvold
