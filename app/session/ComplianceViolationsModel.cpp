// SPDX-License-Identifier: Apache-2.0
#include "app/session/ComplianceViolationsModel.h"

#include <cctype>

#include "app/session/ApplicationListModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "app/support/OlderJsonValues.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {
namespace {

/// A rule type that the bundle has no title for, in words: "JAILBREAK_DETECTED" reads "Jailbreak detected".
std::string typeInWords(const std::string& type) {
  // Only the very first character is raised, as `words` is empty just then; a leading underscore
  // would take that turn as a space. The cast to unsigned char matters because `std::toupper` and
  // `std::tolower` are undefined for other negative values than EOF.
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

// Tries three sources: the bare key when there is no type, the bundle's title for the type, and
// last the type itself in words, so a rule type the bundle doesn't know still gets a readable
// title.
std::string violationTitle(const std::optional<std::string>& type) {
  if (!type || type->empty()) return localizedStringForKey("compliance_title_");
  const auto title = platform::Bundle::main().localizedString("compliance_title_" + *type, "Localizable", "");
  return title.empty() ? typeInWords(*type) : title;
}

// An app entry as it stands in the answer. `fields` pairs each JSON key with its member; a key
// changed here must match the answer, while `appsOf` decides what the members are called in the
// model.
struct ComplianceApp {
  std::optional<OlderText> appUuid;
  std::optional<OlderText> displayName;
  std::optional<OlderText> packageName;
  std::optional<OlderText> externalId;
  std::optional<OlderText> iconUrl;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("appUuid", r.appUuid);
    f("displayName", r.displayName);
    f("packageName", r.packageName);
    f("externalId", r.externalId);
    f("iconUrl", r.iconUrl);
  }
};

using ComplianceApps = OlderList<OlderObject<ComplianceApp>>;

// Turned into models only for a violated app rule; for other violations `add` leaves these lists
// aside.
struct ComplianceDetails {
  std::optional<ComplianceApps> toInstall;
  std::optional<ComplianceApps> toUninstall;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("toInstall", r.toInstall);
    f("toUninstall", r.toUninstall);
  }
};

struct ComplianceViolation {
  std::optional<OlderText> uuid;
  std::optional<OlderText> name;
  std::optional<OlderText> type;
  std::optional<OlderText> status;
  std::optional<OlderObject<ComplianceDetails>> details;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("name", r.name);
    f("type", r.type);
    f("status", r.status);
    f("details", r.details);
  }
};

// Consumes the list, moving the texts out of its records. An absent list gives an empty vector, so
// for a violated app rule both lists of the model are present even if the answer named neither.
std::vector<std::shared_ptr<AppComplianceViolationModel>> appsOf(std::optional<ComplianceApps>&& list, bool toInstall) {
  std::vector<std::shared_ptr<AppComplianceViolationModel>> apps;
  if (!list) return apps;
  for (auto& element : list->elements) {
    auto& record = element.record;
    auto app = std::make_shared<AppComplianceViolationModel>();
    app->toInstall = toInstall;
    app->appUuid = olderValue(std::move(record.appUuid));
    app->title = olderValue(std::move(record.displayName));
    app->bundleId = olderValue(std::move(record.packageName));
    app->externalId = olderValue(std::move(record.externalId));
    app->iconUrl = olderValue(std::move(record.iconUrl));
    apps.push_back(std::move(app));
  }
  return apps;
}

// An absent status equals none of these texts, so it counts as pending, just like a status that
// isn't known here. The comparison is case-sensitive.
std::int64_t statusOf(const std::optional<std::string>& status) {
  if (status == "NOTICE") return ComplianceViolationModel::kNotice;
  if (status == "INACTIVE") return ComplianceViolationModel::kInactive;
  if (status == "VIOLATED") return ComplianceViolationModel::kViolated;
  if (status == "RESOLVED") return ComplianceViolationModel::kResolved;
  return ComplianceViolationModel::kPending;
}

/// The violations of the answer's "results", each made a model as soon as it is read.
struct ComplianceViolations {
  std::shared_ptr<ComplianceViolationsModel> model = std::make_shared<ComplianceViolationsModel>();

  void add(OlderObject<ComplianceViolation>&& element) {
    auto& record = element.record;
    auto violation = std::make_shared<ComplianceViolationModel>();
    violation->uuid = olderValue(std::move(record.uuid));
    violation->name = olderValue(std::move(record.name));
    violation->type = olderValue(std::move(record.type));
    violation->title = violationTitle(violation->type);
    violation->status = statusOf(olderValue(record.status));
    // Relies on `type` and `status` having been set above. For any other violation the two app
    // lists stay without a value, which differs from being empty.
    if (violation->type == ComplianceViolationModel::kAppRule &&
        violation->status == ComplianceViolationModel::kViolated) {
      auto details = olderRecord(std::move(record.details));
      violation->appsToInstall = appsOf(std::move(details.toInstall), true);
      violation->appsToUninstall = appsOf(std::move(details.toUninstall), false);
    }
    // Once one violation is violated the flag stays set, whatever follows; notices and pending
    // ones alone leave it false.
    model->noncompliant = model->noncompliant || violation->status == ComplianceViolationModel::kViolated;
    model->complianceViolations.push_back(std::move(violation));
  }
};

struct ComplianceAnswer {
  std::optional<OlderEach<OlderObject<ComplianceViolation>, ComplianceViolations>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

}  // namespace

// The length is checked first, so the fixed dash positions always exist: 8 digits put the first
// dash at 8, and three groups of 4 put the others at 13, 18 and 23, leaving 12 digits. Both letter
// cases pass.
bool isWellFormedUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Only a version that was found is kept. While the session has no list yet, or the list has no
// match, the next call looks again; after a hit, the `session` passed in is no longer consulted.
std::shared_ptr<AppVersionModel> AppComplianceViolationModel::appVersionModel(const CatalogSession& session) {
  if (!appVersionModel_ && appUuid) {
    const auto list = session.applicationList();
    if (list) appVersionModel_ = list->applicationForAppUuid(*appUuid);
  }
  return appVersionModel_;
}

// Null means that the text could not be decoded, which callers must tell apart from a model with
// no violations. `tooLarge` is handed on to the decoder.
std::shared_ptr<ComplianceViolationsModel> ComplianceViolationsModel::ofAnswer(std::string_view text, bool* tooLarge) {
  auto answer = decodeOlderAnswer<ComplianceAnswer>(text, tooLarge);
  if (!answer) return nullptr;
  return olderValue(std::move(answer->results)).model;
}

bool LoadComplianceViolationsHandler::loadComplianceViolations(const std::optional<std::string>& deviceUuid,
                                                               Completion completion) {
  // While a load is running the new completion is neither stored nor called, so the one that is
  // waiting isn't replaced. A caller can't rely on its completion for every false.
  if (isBusy()) return false;
  // Cleared before sending, so that a failed load doesn't leave the previous answer to be read as
  // this one's.
  model_.reset();
  completion_ = std::move(completion);
  // The request carries the device key: it goes only to this device's own resource.
  std::optional<platform::URLRequest> request;
  if (deviceUuid && isWellFormedUuid(*deviceUuid)) {
    request = apiRequest("/devices/" + platform::percentEncodePathSegment(*deviceUuid) + "/complianceViolations");
  }
  if (request && connectionWithRequest(*request)) return true;
  // Reached for a missing or malformed uuid and for a request that didn't start; the completion
  // runs before this method returns.
  finish(nullptr);
  return false;
}

void LoadComplianceViolationsHandler::connectionDidFinishLoading(URLConnection& connection) {
  // An answer that arrived but reports no success gives neither a model nor a failure; a failure
  // is passed on only for a connection error or records that cost too much.
  if (!answerSucceeded(connection)) {
    OlderRequestLog::failure(connection);
    cancelURLConnection();
    return finish(nullptr);
  }
  const auto& text = connection.responseString();
  bool tooLarge = false;
  // `text` refers to what the connection hands out, so it is read before the connection is
  // cancelled below.
  if (auto model = text ? ComplianceViolationsModel::ofAnswer(*text, &tooLarge) : nullptr) {
    OlderRequestLog::success(connection);
    model_ = std::move(model);
  }
  cancelURLConnection();
  // Refused for what its records would cost: it fails as an answer beyond its bound, told as what it is.
  finish(model_, tooLarge ? std::make_shared<platform::NetworkError>(platform::NetworkError::recordsTooCostly(
                                "the compliance rules' records would take more than their size allows"))
                          : nullptr);
}

void LoadComplianceViolationsHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  cancelURLConnection();
  // The completion gets its own copy, as `error` is only a reference for the length of this call.
  finish(nullptr, std::make_shared<platform::NetworkError>(error));
}

void LoadComplianceViolationsHandler::finish(const std::shared_ptr<ComplianceViolationsModel>& model,
                                             const platform::ErrorPtr& failure) {
  // The completion may drop the last other owner of this handler; `self` keeps it alive until the
  // call returns. This needs the handler to be owned by a `shared_ptr`.
  auto self = shared_from_this();
  // The member is emptied before the call, so a completion runs at most once, and one that starts
  // another load can store its successor without it being wiped afterwards.
  if (completion_) std::exchange(completion_, nullptr)(model, failure);
}

}  // namespace brenvold
