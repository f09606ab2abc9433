// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/JSONEntity.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The push registration of a device: push service and token, the device and app it belongs to,
/// the badge count and free-form attributes. It writes and reads its JSON object by hand: every
/// key is written, an absent value as null. `token` is a secret: never logged or shown.
class PushDevice : public JSONEntity {
 public:
  using Attributes = std::map<std::string, std::string>;

  std::optional<std::string> uuid;
  std::optional<std::string> token;
  std::string providerType;
  std::optional<std::string> vendor;
  std::optional<std::string> deviceIdentifier;
  std::optional<std::string> user;
  std::string osVersion;
  std::string model;
  std::string name;
  std::optional<std::string> appPackageName;
  std::string appVersion;
  std::optional<std::string> language;
  std::optional<std::string> country;
  std::int64_t badge = 0;
  Attributes attributes;

  /// `attributes` under another name: per app uuid, the uuid of the installed version.
  Attributes& subscribedApps() { return attributes; }
  const Attributes& subscribedApps() const { return attributes; }
  void setSubscribedApps(Attributes apps) { attributes = std::move(apps); }

  /// All 15 keys, absent values as null.
  platform::Json jsonDictionary() const override;

  /// The record of a JSON object, or nullptr when "uuid" is not text. Other keys of another type
  /// count as missing; missing device and app facts come from the running device and application.
  static std::shared_ptr<PushDevice> init(const platform::Json& json);
  /// The same read from a view of the text, the last value of a repeated key counting: only the
  /// record is made, its attributes straight from the text. Where the view's reading refuses the
  /// text as too large (`JsonReading::tooLarge`), the record is to be dropped.
  static std::shared_ptr<PushDevice> init(const platform::JsonView& view);
};

}  // namespace brenvoldkit
