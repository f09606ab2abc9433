// SPDX-License-Identifier: Apache-2.0
#include "app/config/SingleSignOnConfiguration.h"

#include <array>
#include <utility>

#include "app/config/JsonFields.h"

namespace brenvold {
namespace {

constexpr std::array<std::pair<SingleSignOnType, std::string_view>, 4> kTypeTexts{{
    {SingleSignOnType::openIDConnect, "openIDConnect"},
    {SingleSignOnType::webEAM, "webEAM"},
    {SingleSignOnType::saml2, "saml2"},
    {SingleSignOnType::unknown, "unknown"},
}};

}  // namespace

std::string_view textOf(SingleSignOnType type) {
  for (const auto& [value, text] : kTypeTexts) {
    if (value == type) return text;
  }
  return "unknown";
}

std::optional<SingleSignOnType> singleSignOnTypeFromText(std::string_view text) {
  for (const auto& [value, name] : kTypeTexts) {
    if (name == text) return value;
  }
  return std::nullopt;
}

std::shared_ptr<SingleSignOnConfiguration> SingleSignOnConfiguration::decode(const nlohmann::json& json,
                                                                             std::string* error) {
  using namespace jsonfields;
  if (!requireObject(json, error)) return nullptr;
  auto config = std::make_shared<SingleSignOnConfiguration>();
  config->type.reset();
  if (auto it = json.find("type"); it != json.end() && !it->is_null()) {
    config->type = it->is_string() ? singleSignOnTypeFromText(it->get<std::string>()).value_or(SingleSignOnType::unknown)
                                   : SingleSignOnType::unknown;
  }
  if (!readOptional(json, "localizedLoginTitle", config->localizedLoginTitle, error) ||
      !readOptional(json, "endpoint", config->endpoint, error) ||
      !readOptional(json, "autoLogin", config->autoLogin, error)) {
    return nullptr;
  }
  return config;
}

nlohmann::ordered_json SingleSignOnConfiguration::encode() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (type) json["type"] = std::string(textOf(*type));
  jsonfields::writeOptional(json, "localizedLoginTitle", localizedLoginTitle);
  jsonfields::writeOptional(json, "endpoint", endpoint);
  jsonfields::writeOptional(json, "autoLogin", autoLogin);
  return json;
}

}  // namespace brenvold
