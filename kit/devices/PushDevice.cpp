// SPDX-License-Identifier: Apache-2.0
#include "kit/devices/PushDevice.h"

#include <string>
#include <utility>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"

namespace brenvoldkit {

namespace {

std::optional<std::string> text(const platform::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

/// A map of texts, or no value when the member is missing or anything in it is not text.
std::optional<PushDevice::Attributes> textMap(const platform::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) return std::nullopt;
  auto decoded = platform::decodeJson<PushDevice::Attributes>(*it);
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

/// `textMap` of a member given up: each text is moved into the map and its entry dropped from the
/// member as it goes (from the back, so that nothing in the member moves).
std::optional<PushDevice::Attributes> takeTextMap(platform::Json&& member) {
  if (!member.is_object()) return std::nullopt;
  for (const auto& [key, value] : member.items()) {
    if (!value.is_string()) return std::nullopt;
  }
  auto& entries = member.get_ref<platform::Json::object_t&>();
  PushDevice::Attributes out;
  auto at = out.end();
  while (!entries.empty()) {
    auto& [key, value] = entries.back();
    at = out.insert_or_assign(at, key, std::move(value.get_ref<std::string&>()));
    entries.pop_back();
  }
  return out;
}

std::optional<std::int64_t> integer(const platform::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) return std::nullopt;
  auto decoded = platform::decodeJson<std::int64_t>(*it);
  if (!decoded) return std::nullopt;
  return decoded.value();
}

}  // namespace

platform::Json PushDevice::jsonDictionary() const {
  platform::JsonObjectWriter out;
  out.setOrNull("uuid", uuid).setOrNull("token", token).set("providerType", providerType);
  out.setOrNull("deviceIdentifier", deviceIdentifier).setOrNull("vendor", vendor).setOrNull("user", user);
  out.set("model", model).set("name", name).setOrNull("appPackageName", appPackageName);
  out.set("appVersion", appVersion).setOrNull("language", language).setOrNull("country", country);
  out.set("badge", badge).set("osVersion", osVersion).set("attributes", attributes);
  return out.take();
}

std::shared_ptr<PushDevice> PushDevice::init(const platform::Json& json) {
  if (!json.is_object()) return nullptr;
  auto uuid = text(json, "uuid");
  if (!uuid) return nullptr;

  const auto device = platform::DeviceInfo::current();
  const auto& bundle = platform::Bundle::main();
  auto record = std::make_shared<PushDevice>();
  record->uuid = std::move(uuid);
  record->token = text(json, "token");
  record->vendor = text(json, "vendor");
  record->deviceIdentifier = text(json, "deviceIdentifier");
  record->user = text(json, "user");
  record->language = text(json, "language");
  record->country = text(json, "country");
  record->providerType = text(json, "providerType").value_or("");
  record->osVersion = text(json, "osVersion").value_or(device.systemVersion);
  record->model = text(json, "model").value_or(device.model);
  record->name = text(json, "name").value_or(device.name);
  auto packageName = text(json, "appPackageName");
  record->appPackageName = packageName ? packageName : bundle.bundleIdentifier();
  record->appVersion = text(json, "appVersion").value_or(bundle.buildVersion().value_or("unknown"));
  record->badge = integer(json, "badge").value_or(0);
  record->attributes = textMap(json, "attributes").value_or(Attributes{});
  return record;
}

std::shared_ptr<PushDevice> PushDevice::init(platform::Json&& json) {
  if (!json.is_object() || !json.contains("attributes")) return init(std::as_const(json));
  platform::Json attributes = std::move(json["attributes"]);
  json.erase("attributes");
  auto record = init(std::as_const(json));
  if (record) record->attributes = takeTextMap(std::move(attributes)).value_or(Attributes{});
  return record;
}

}  // namespace brenvoldkit
