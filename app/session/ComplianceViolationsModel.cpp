// SPDX-License-Identifier: Apache-2.0
#include "app/session/ComplianceViolationsModel.h"

#include <cctype>

#include "app/session/ApplicationListModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "app/support/JsonHelper.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {
namespace {

/// A rule type that the bundle has no title for, in words: "JAILBREAK_DETECTED" reads "Jailbreak detected".
std::string typeInWords(const std::string& type) {
  std::string words;
  for (const char c : type) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '_')
      words += ' ';
    else
      words += static_cast<char>(words.empty() ? std::toupper(byte) : std::tolower(byte));
  }
  return words;
}

std::string violationTitle(const std::optional<std::string>& type) {
  if (!type || type->empty()) return localizedStringForKey("compliance_title_");
  const auto title = platform::Bundle::main().localizedString("compliance_title_" + *type, "Localizable", "");
  return title.empty() ? typeInWords(*type) : title;
}

}  // namespace

bool isWellFormedUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

std::shared_ptr<AppComplianceViolationModel> AppComplianceViolationModel::initWithJson(const nlohmann::json& json,
                                                                                       bool toInstall) {
  auto app = std::make_shared<AppComplianceViolationModel>();
  app->toInstall = toInstall;
  app->appUuid = JsonHelper::getStringFromJson(json, "appUuid");
  app->title = JsonHelper::getStringFromJson(json, "displayName");
  app->bundleId = JsonHelper::getStringFromJson(json, "packageName");
  app->externalId = JsonHelper::getStringFromJson(json, "externalId");
  app->iconUrl = JsonHelper::getStringFromJson(json, "iconUrl");
  return app;
}

std::shared_ptr<AppVersionModel> AppComplianceViolationModel::appVersionModel(const CatalogSession& session) {
  if (!appVersionModel_ && appUuid) {
    const auto list = session.applicationList();
    if (list) appVersionModel_ = list->applicationForAppUuid(*appUuid);
  }
  return appVersionModel_;
}

std::shared_ptr<ComplianceViolationModel> ComplianceViolationModel::initWithJson(const nlohmann::json& json) {
  auto violation = std::make_shared<ComplianceViolationModel>();
  violation->uuid = JsonHelper::getStringFromJson(json, "uuid");
  violation->name = JsonHelper::getStringFromJson(json, "name");
  violation->type = JsonHelper::getStringFromJson(json, "type");
  violation->title = violationTitle(violation->type);
  const auto status = JsonHelper::getStringFromJson(json, "status");
  if (status == "NOTICE")
    violation->status = kNotice;
  else if (status == "INACTIVE")
    violation->status = kInactive;
  else if (status == "VIOLATED")
    violation->status = kViolated;
  else if (status == "RESOLVED")
    violation->status = kResolved;
  else
    violation->status = kPending;
  if (violation->type == kAppRule && violation->status == kViolated) {
    violation->appsToInstall.emplace();
    violation->appsToUninstall.emplace();
    const auto details = JsonHelper::getDictionaryFromJson(json, "details").value_or(nlohmann::json::object());
    for (const auto& [key, toInstall, list] : {std::tuple{"toInstall", true, &*violation->appsToInstall},
                                               std::tuple{"toUninstall", false, &*violation->appsToUninstall}}) {
      if (const auto apps = JsonHelper::getArrayFromJson(details, key)) {
        for (const auto& app : *apps) list->push_back(AppComplianceViolationModel::initWithJson(app, toInstall));
      }
    }
  }
  return violation;
}

std::shared_ptr<ComplianceViolationsModel> ComplianceViolationsModel::initWithJson(const nlohmann::json& violations) {
  auto model = std::make_shared<ComplianceViolationsModel>();
  if (!violations.is_array()) return model;
  for (const auto& element : violations) {
    auto violation = ComplianceViolationModel::initWithJson(element);
    model->noncompliant = model->noncompliant || violation->status == ComplianceViolationModel::kViolated;
    model->complianceViolations.push_back(std::move(violation));
  }
  return model;
}

bool LoadComplianceViolationsHandler::loadComplianceViolations(const std::optional<std::string>& deviceUuid,
                                                               Completion completion) {
  if (isBusy()) return false;
  model_.reset();
  completion_ = std::move(completion);
  // The request carries the device key: it goes only to this device's own resource.
  std::optional<platform::URLRequest> request;
  if (deviceUuid && isWellFormedUuid(*deviceUuid)) {
    request = apiRequest("/devices/" + platform::percentEncodePathSegment(*deviceUuid) + "/complianceViolations");
  }
  if (request && connectionWithRequest(*request)) return true;
  finish(nullptr);
  return false;
}

void LoadComplianceViolationsHandler::connectionDidFinishLoading(URLConnection& connection) {
  if (!answerSucceeded(connection)) {
    OlderRequestLog::failure(connection);
    cancelURLConnection();
    return finish(nullptr);
  }
  if (const auto& json = connection.responseJson()) {
    OlderRequestLog::success(connection);
    model_ = ComplianceViolationsModel::initWithJson(
        JsonHelper::getArrayFromJson(*json, "results").value_or(nlohmann::json::array()));
  }
  cancelURLConnection();
  finish(model_);
}

void LoadComplianceViolationsHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  cancelURLConnection();
  finish(nullptr);
}

void LoadComplianceViolationsHandler::finish(const std::shared_ptr<ComplianceViolationsModel>& model) {
  auto self = shared_from_this();
  if (completion_) std::exchange(completion_, nullptr)(model);
}

}  // namespace brenvold
