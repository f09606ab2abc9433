// SPDX-License-Identifier: Apache-2.0
#include "app/config/CustomIcons.h"

#include "app/config/JsonFields.h"

namespace brenvold {
namespace {

template <class Record>
using TextField = std::optional<std::string> Record::*;

constexpr std::pair<const char*, TextField<EmptyStateIcons>> kEmptyStateFields[] = {
    {"all", &EmptyStateIcons::all},
    {"releaseState", &EmptyStateIcons::releaseState},
    {"review", &EmptyStateIcons::review},
    {"development", &EmptyStateIcons::development},
    {"updates", &EmptyStateIcons::updates},
    {"requestPublicApps", &EmptyStateIcons::requestPublicApps},
};

constexpr std::pair<const char*, TextField<CustomIcons>> kCustomIconFields[] = {
    {"menuEducation", &CustomIcons::menuEducation},
    {"menuApps", &CustomIcons::menuApps},
    {"menuUpdates", &CustomIcons::menuUpdates},
    {"menuRequest", &CustomIcons::menuRequest},
    {"menuCompliance", &CustomIcons::menuCompliance},
    {"menuLogout", &CustomIcons::menuLogout},
    {"menuSharedDevice", &CustomIcons::menuSharedDevice},
    {"menuFiles", &CustomIcons::menuFiles},
    {"menuFaq", &CustomIcons::menuFaq},
    {"menuContact", &CustomIcons::menuContact},
    {"menuImprint", &CustomIcons::menuImprint},
    {"navCategories", &CustomIcons::navCategories},
    {"navSearch", &CustomIcons::navSearch},
};

template <class Record, std::size_t N>
bool readTexts(const nlohmann::json& json, Record& record, const std::pair<const char*, TextField<Record>> (&fields)[N],
               std::string* error) {
  for (const auto& [key, field] : fields) {
    if (!jsonfields::readOptional(json, key, record.*field, error)) return false;
  }
  return true;
}

template <class Record, std::size_t N>
void writeTexts(nlohmann::ordered_json& json, const Record& record,
                const std::pair<const char*, TextField<Record>> (&fields)[N]) {
  for (const auto& [key, field] : fields) jsonfields::writeOptional(json, key, record.*field);
}

}  // namespace

std::shared_ptr<EmptyStateIcons> EmptyStateIcons::decode(const nlohmann::json& json, std::string* error) {
  if (!jsonfields::requireObject(json, error)) return nullptr;
  auto icons = std::make_shared<EmptyStateIcons>();
  if (!readTexts(json, *icons, kEmptyStateFields, error)) return nullptr;
  return icons;
}

nlohmann::ordered_json EmptyStateIcons::encode() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  writeTexts(json, *this, kEmptyStateFields);
  return json;
}

std::shared_ptr<CustomIcons> CustomIcons::decode(const nlohmann::json& json, std::string* error) {
  if (!jsonfields::requireObject(json, error)) return nullptr;
  auto icons = std::make_shared<CustomIcons>();
  if (!readTexts(json, *icons, kCustomIconFields, error)) return nullptr;
  auto it = json.find("appIventoryEmpty");
  if (it == json.end() || it->is_null()) {
    if (error) *error = "\"appIventoryEmpty\": required key is missing";
    return nullptr;
  }
  std::string inner;
  icons->appIventoryEmpty = EmptyStateIcons::decode(*it, &inner);
  if (!icons->appIventoryEmpty) {
    if (error) *error = "\"appIventoryEmpty\": " + inner;
    return nullptr;
  }
  return icons;
}

nlohmann::ordered_json CustomIcons::encode() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  writeTexts(json, *this, kCustomIconFields);
  json["appIventoryEmpty"] = appIventoryEmpty ? appIventoryEmpty->encode() : nlohmann::ordered_json::object();
  return json;
}

}  // namespace brenvold
