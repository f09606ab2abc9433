// SPDX-License-Identifier: Apache-2.0
#include "kit/devices/PushDevice.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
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

/// The keys a record reads from a view, in the order of `kViewKeys`.
enum class ViewKey : std::uint8_t {
  uuid,
  token,
  providerType,
  vendor,
  deviceIdentifier,
  user,
  osVersion,
  model,
  name,
  appPackageName,
  appVersion,
  language,
  country,
  badge,
  attributes,
};
constexpr std::array<std::string_view, 15> kViewKeys{
    "uuid", "token",          "providerType", "vendor",   "deviceIdentifier", "user",  "osVersion", "model",
    "name", "appPackageName", "appVersion",   "language", "country",          "badge", "attributes"};

/// The last value of each key a record reads, as the tree keeps it.
class LastValues {
 public:
  void note(std::string_view key, const platform::JsonView& value) {
    const auto* at = std::find(kViewKeys.begin(), kViewKeys.end(), key);
    if (at != kViewKeys.end()) values_[at - kViewKeys.begin()] = value;
  }
  const std::optional<platform::JsonView>& operator[](ViewKey key) const {
    return values_[static_cast<std::size_t>(key)];
  }

 private:
  std::array<std::optional<platform::JsonView>, kViewKeys.size()> values_;
};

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

std::shared_ptr<PushDevice> PushDevice::init(const platform::JsonView& view) {
  if (view.kind() != platform::JsonView::Kind::object) return nullptr;
  LastValues last;
  platform::JsonMemberCursor members(view);
  std::string_view key;
  platform::JsonView value;
  while (members.next(key, value)) last.note(key, value);
  const auto text = [&](ViewKey of) -> std::optional<std::string> {
    const auto& found = last[of];
    if (!found || found->kind() != platform::JsonView::Kind::string) return std::nullopt;
    return std::string(found->string());
  };
  auto uuid = text(ViewKey::uuid);
  if (!uuid) return nullptr;

  const auto device = platform::DeviceInfo::current();
  const auto& bundle = platform::Bundle::main();
  auto record = std::make_shared<PushDevice>();
  record->uuid = std::move(uuid);
  record->token = text(ViewKey::token);
  record->vendor = text(ViewKey::vendor);
  record->deviceIdentifier = text(ViewKey::deviceIdentifier);
  record->user = text(ViewKey::user);
  record->language = text(ViewKey::language);
  record->country = text(ViewKey::country);
  record->providerType = text(ViewKey::providerType).value_or("");
  record->osVersion = text(ViewKey::osVersion).value_or(device.systemVersion);
  record->model = text(ViewKey::model).value_or(device.model);
  record->name = text(ViewKey::name).value_or(device.name);
  auto packageName = text(ViewKey::appPackageName);
  record->appPackageName = packageName ? packageName : bundle.bundleIdentifier();
  record->appVersion = text(ViewKey::appVersion).value_or(bundle.buildVersion().value_or("unknown"));
  std::int64_t badge = 0;
  if (const auto& found = last[ViewKey::badge]; found && found->wholeInt64(badge)) record->badge = badge;
  // A map the reading refuses counts as missing; one refused as too costly fails the whole reading.
  if (const auto& found = last[ViewKey::attributes];
      found && !platform::json_detail::readView(*found, record->attributes)) {
    record->attributes.clear();
  }
  return record;
}

}  // namespace brenvoldkit
