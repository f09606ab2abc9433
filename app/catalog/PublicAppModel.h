// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/catalog/AppVersionModel.h"

namespace brenvold {

/// One hit of the public store search, shown like a catalogue version. Its single action is
/// Request until a request was answered; the answer (Requested, Exists or Rejected) is kept per
/// store identifier in the settings and shown by later searches.
class PublicAppModel : public AppVersionModel {
 public:
  static constexpr const char* kDetailsLoadedNotification = "PublicApplicationDetailsLoadedNotification";
  static constexpr const char* kRequestedNotification = "PublicApplicationRequestedNotification";
  static constexpr std::int32_t kDetailsRequest = 4;
  static constexpr std::int32_t kAppRequest = 5;

  static std::shared_ptr<PublicAppModel> initWithJson(const nlohmann::json& hit);
  ~PublicAppModel() override;

  /// True when the details are loaded already or a request was started.
  bool loadDetails();
  /// Sends the request to the organisation (an empty comment is left out); whether it started.
  bool requestAppWithComment(const std::string& comment);

  const std::optional<std::string>& identifier() const { return identifier_; }
  double value() const { return value_; }
  const std::optional<std::string>& currencyCode() const { return currencyCode_; }
  bool detailsLoaded() const { return detailsLoaded_; }
  bool showRequestButton() const { return showRequestButton_; }
  void setShowRequestButton(bool show) { showRequestButton_ = show; }
  bool actionButtonEnabled() const { return !offers(ActionType::requested); }
  bool isDetailModelRequested() const { return connection_ != nullptr; }

  /// The country of every store call: the current locale's region.
  static std::string countryCode();

 private:
  class Connection;
  friend class Connection;
  bool start(const std::string& url, std::optional<nlohmann::json> body, std::int32_t state);
  void answered(URLConnection& connection);
  void failed();

  std::optional<std::string> identifier_;
  std::optional<std::string> versionCode_;
  double value_ = -1;
  std::optional<std::string> currencyCode_;
  bool detailsLoaded_ = false;
  std::optional<std::string> countryCode_;
  bool showRequestButton_ = true;
};

}  // namespace brenvold
