// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/olderclient/URLConnectionHandler.h"
#include "platform/foundation/Error.h"

namespace brenvold {

class AppVersionModel;
class CatalogSession;

/// A required or forbidden app of a violated app rule.
class AppComplianceViolationModel {
 public:
  bool toInstall = false;
  std::optional<std::string> appUuid;
  std::optional<std::string> title;
  std::optional<std::string> externalId;
  std::optional<std::string> bundleId;
  std::optional<std::string> iconUrl;

  /// The released version of the app in the catalogue of `session` (the user's), looked up on first
  /// use (and again while none).
  std::shared_ptr<AppVersionModel> appVersionModel(const CatalogSession& session);

 private:
  std::shared_ptr<AppVersionModel> appVersionModel_;
};

/// One violated (or noticed, pending …) compliance rule of the device.
struct ComplianceViolationModel {
  static constexpr std::int64_t kNotice = 0;
  static constexpr std::int64_t kInactive = 1;
  static constexpr std::int64_t kPending = 2;
  static constexpr std::int64_t kViolated = 3;
  static constexpr std::int64_t kResolved = 4;
  static constexpr const char* kAppRule = "APP_COMPLIANCE_INVALID";

  std::int64_t status = kPending;
  std::optional<std::string> type;
  std::string title;
  /// Present only for a violated app rule.
  std::optional<std::vector<std::shared_ptr<AppComplianceViolationModel>>> appsToInstall;
  std::optional<std::vector<std::shared_ptr<AppComplianceViolationModel>>> appsToUninstall;
  std::optional<std::string> uuid;
  std::optional<std::string> name;
};

struct ComplianceViolationsModel {
  /// From the violations of an answer's "results", each read as it comes; none for text that is
  /// no JSON or whose records would cost more than its size allows (`tooLarge` then says which).
  static std::shared_ptr<ComplianceViolationsModel> ofAnswer(std::string_view text, bool* tooLarge = nullptr);

  bool noncompliant = false;
  std::vector<std::shared_ptr<ComplianceViolationModel>> complianceViolations;
};

/// Loads this device's compliance violations; the callback gets the model, or none on any failure
/// with the transport's failure where there was one (an answer refused for its size among them).
class LoadComplianceViolationsHandler : public URLConnectionHandler {
 public:
  using Completion =
      std::function<void(const std::shared_ptr<ComplianceViolationsModel>&, const platform::ErrorPtr& failure)>;

  using URLConnectionHandler::URLConnectionHandler;
  /// The violations of the device `deviceUuid`; sent only for a well-formed uuid, otherwise the
  /// callback gets none at once and false is answered.
  bool loadComplianceViolations(const std::optional<std::string>& deviceUuid, Completion completion);
  const std::shared_ptr<ComplianceViolationsModel>& complianceViolationsModel() const { return model_; }

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 protected:
  brenvoldkit::AnswerBounds answerBounds() const override { return brenvoldkit::kListAnswer; }

 private:
  void finish(const std::shared_ptr<ComplianceViolationsModel>& model, const platform::ErrorPtr& failure = nullptr);
  std::shared_ptr<ComplianceViolationsModel> model_;
  Completion completion_;
};

/// Hexadecimal digits in the 8-4-4-4-12 groups of a uuid.
bool isWellFormedUuid(std::string_view text);

}  // namespace brenvold
