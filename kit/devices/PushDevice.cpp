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

// A member of another type counts as missing: `"token": 5` or `"token": null` gives no value
// rather than failing the record.
std::optional<std::string> text(const platform::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

/// A map of texts, or no value when the member is missing or anything in it is not text.
std::optional<PushDevice::Attributes> textMap(const platform::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) return std::nullopt;
  // One entry that cannot be decoded costs the whole map, not just that entry.
  auto decoded = platform::decodeJson<PushDevice::Attributes>(*it);
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

/// The keys a record reads, in the order of `kKeys`.
enum class Key : std::uint8_t {
  // The enumerator's value is its index in `kKeys`, from 0 for `uuid` to 14 for `attributes`.
  // Insert a new key at the same position in both lists and raise the array's size, or records
  // will read the wrong members.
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
constexpr std::array<std::string_view, 15> kKeys{
    "uuid", "token",          "providerType", "vendor",   "deviceIdentifier", "user",  "osVersion", "model",
    "name", "appPackageName", "appVersion",   "language", "country",          "badge", "attributes"};

/// The last value of each key a record reads, as the tree keeps it.
class LastValues {
 public:
  // Overwrites on each repeat, so `"badge": 1, "badge": 3` leaves 3. Keys outside `kKeys` are
  // ignored.
  void note(std::string_view key, const platform::JsonView& value) {
    const auto* at = std::find(kKeys.begin(), kKeys.end(), key);
    if (at != kKeys.end()) values_[at - kKeys.begin()] = value;
  }
  const std::optional<platform::JsonView>& operator[](Key key) const { return values_[static_cast<std::size_t>(key)]; }

 private:
  std::array<std::optional<platform::JsonView>, kKeys.size()> values_;
};

/// A record of the texts `text(key)` gives, the device's and the app's own values where it gives
/// none; none without a uuid. The badge and the attributes are the caller's to read.
template <class TextOf>
std::shared_ptr<PushDevice> recordOfTexts(const TextOf& text) {
  // Checked first, so a record without a uuid returns before the device and bundle are consulted.
  auto uuid = text(Key::uuid);
  if (!uuid) return nullptr;
  const auto device = platform::DeviceInfo::current();
  const auto& bundle = platform::Bundle::main();
  auto record = std::make_shared<PushDevice>();
  record->uuid = std::move(uuid);
  record->token = text(Key::token);
  record->vendor = text(Key::vendor);
  record->deviceIdentifier = text(Key::deviceIdentifier);
  record->user = text(Key::user);
  record->language = text(Key::language);
  record->country = text(Key::country);
  record->providerType = text(Key::providerType).value_or("");
  record->osVersion = text(Key::osVersion).value_or(device.systemVersion);
  record->model = text(Key::model).value_or(device.model);
  record->name = text(Key::name).value_or(device.name);
  auto packageName = text(Key::appPackageName);
  record->appPackageName = packageName ? packageName : bundle.bundleIdentifier();
  // Two fallbacks in turn: the record's text, then the bundle's build version, then the literal
  // "unknown".
  record->appVersion = text(Key::appVersion).value_or(bundle.buildVersion().value_or("unknown"));
  return record;
}

// A member that does not decode as a 64-bit integer is treated like a missing one.
std::optional<std::int64_t> integer(const platform::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) return std::nullopt;
  auto decoded = platform::decodeJson<std::int64_t>(*it);
  if (!decoded) return std::nullopt;
  return decoded.value();
}

}  // namespace

// Writes the same fifteen keys that `init` reads. Optional members go through `setOrNull`, and
// `init` takes a null as missing, so they come back without a value.
platform::Json PushDevice::jsonDictionary() const {
  platform::JsonObjectWriter out;
  out.setOrNull("uuid", uuid).setOrNull("token", token).set("providerType", providerType);
  out.setOrNull("deviceIdentifier", deviceIdentifier).setOrNull("vendor", vendor).setOrNull("user", user);
  out.set("model", model).set("name", name).setOrNull("appPackageName", appPackageName);
  out.set("appVersion", appVersion).setOrNull("language", language).setOrNull("country", country);
  out.set("badge", badge).set("osVersion", osVersion).set("attributes", attributes);
  return out.take();
}

// Reads from a parsed tree. Gives nullptr for anything but an object and for an object without a
// text under "uuid"; other unusable members fall back instead of failing the record.
std::shared_ptr<PushDevice> PushDevice::init(const platform::Json& json) {
  if (!json.is_object()) return nullptr;
  // `data()` can serve as a C string only because the entries of `kKeys` are whole literals, which
  // end in a null character.
  auto record = recordOfTexts([&json](Key key) { return text(json, kKeys[static_cast<std::size_t>(key)].data()); });
  if (!record) return nullptr;
  record->badge = integer(json, "badge").value_or(0);
  record->attributes = textMap(json, "attributes").value_or(Attributes{});
  return record;
}

// Reads the same record without a tree. One pass notes the last value of each wanted key, and only
// then are the values interpreted, since a later duplicate may still replace an earlier one. Keep
// its rules in step with the overload above.
std::shared_ptr<PushDevice> PushDevice::init(const platform::JsonView& view) {
  if (view.kind() != platform::JsonView::Kind::object) return nullptr;
  LastValues last;
  platform::JsonMemberCursor members(view);
  std::string_view key;
  platform::JsonView value;
  while (members.next(key, value)) last.note(key, value);
  const auto text = [&](Key of) -> std::optional<std::string> {
    const auto& found = last[of];
    // The type is judged on the last value alone: `"token": "a", "token": null` gives no token,
    // and the earlier text is not used.
    if (!found || found->kind() != platform::JsonView::Kind::string) return std::nullopt;
    return std::string(found->string());
  };
  auto record = recordOfTexts(text);
  if (!record) return nullptr;
  std::int64_t badge = 0;
  // Read into a local first, so that a value `wholeInt64` refuses leaves the record's badge as it
  // was constructed.
  if (const auto& found = last[Key::badge]; found && found->wholeInt64(badge)) record->badge = badge;
  // A map the reading refuses counts as missing; one refused as too costly fails the whole reading.
  if (const auto& found = last[Key::attributes];
      found && !platform::json_detail::readView(*found, record->attributes)) {
    // Drops any entries stored before the reading was refused, so that the map is never half
    // filled.
    record->attributes.clear();
  }
  return record;
}

}  // namespace brenvoldkit
