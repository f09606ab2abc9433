// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/ServerSettingsModel.h"

#include "app/support/JsonHelper.h"
#include "app/support/StringHelpers.h"

namespace brenvold {

ServerSettingsModel::ServerSettingsModel(const Json& json) {
  auto results = JsonHelper::getArrayFromJson(json, "results");
  if (!results || results->empty()) return;
  const Json& first = (*results)[0];
  auto categories = JsonHelper::getDictionaryFromJson(first, "categories").value_or(Json());
  auto customizing = JsonHelper::getDictionaryFromJson(first, "customizing").value_or(Json());
  auto support = JsonHelper::getDictionaryFromJson(first, "support").value_or(Json());

  useCategories_ = JsonHelper::getBoolFromJson(categories, "enabled", true);
  title_ = JsonHelper::getStringFromJson(customizing, "title");
  hideAppRequester_ = JsonHelper::getBoolFromJson(customizing, "hideAppRequester", false);
  email_ = JsonHelper::getFirstLocalizedStringFromJson(support, "email");
  phone_ = JsonHelper::getFirstLocalizedStringFromJson(support, "phone");
  supportText_ = JsonHelper::getFirstLocalizedStringFromJson(support, "text");
  imprintText_ = JsonHelper::getFirstLocalizedStringFromJson(support, "imprint");

  auto faq =
      support.is_object() && support.contains("faq") && support["faq"].is_array() ? support["faq"] : Json::array();
  for (const auto& entry : faq) {
    auto question = JsonHelper::getFirstLocalizedStringFromJson(entry, "question");
    auto answer = JsonHelper::getFirstLocalizedStringFromJson(entry, "answer");
    if (question && answer) faqs_.push_back(Json{{"title", *question}, {"content", *answer}});
  }
}

std::optional<ServerSettingsModel::Json> ServerSettingsModel::supportJson() const {
  Json support = Json::object();
  if (supportText_) support["content"] = *supportText_;
  if (phone_) {
    support["phone"] = *phone_;
    support["phoneLabel"] = localizedStringForKey("Phone");
  }
  if (email_) {
    support["email"] = *email_;
    support["emailLabel"] = localizedStringForKey("Email");
  }
  if (support.empty()) return std::nullopt;
  return support;
}

}  // namespace brenvold
