// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/PublicAppModel.h"

#include "app/shell/JsonHelper.h"
#include "platform/foundation/Locale.h"

namespace brenvold {

// Builds a model from one store search hit. Without a price the value stays -1 and the currency
// unset. The model starts with a fresh action set holding exactly one action, looked up in the
// session by the hit's identifier.
std::shared_ptr<PublicAppModel> PublicAppModel::initWithJson(const nlohmann::json& hit) {
  auto model = std::make_shared<PublicAppModel>();
  model->identifier_ = JsonHelper::getStringFromJson(hit, "id");
  model->name_ = JsonHelper::getStringFromJson(hit, "name");
  model->iconUrl_ = JsonHelper::getStringFromJson(hit, "iconUrl");
  model->countryCode_ = JsonHelper::getStringFromJson(hit, "countryCode");
  if (const auto price = JsonHelper::getDictionaryFromJson(hit, "price")) {
    model->value_ = JsonHelper::getDoubleFromJson(*price, "value", -1);
    model->currencyCode_ = JsonHelper::getStringFromJson(*price, "currencyCode");
  }
  model->releaseStatus_ = "REVIEW";
  model->actionTypes_ = ActionTypes();
  const auto session = CatalogSession::instance();
  // Without a session, an identifier or a kept answer this is empty, and the action falls back to
  // Request.
  const auto kept = session && model->identifier_ ? session->publicAppActionType(*model->identifier_) : std::nullopt;
  model->actionTypes_->add(kept.value_or(ActionType::request));
  return model;
}

PublicAppModel::~PublicAppModel() = default;

}  // namespace brenvold
