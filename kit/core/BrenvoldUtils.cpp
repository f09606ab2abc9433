// SPDX-License-Identifier: Apache-2.0
#include "kit/core/BrenvoldUtils.h"

namespace brenvoldkit {

// Looks up entries in a bundle's info dictionaries and holds the process-wide state of TestHelper.
// The short version and the display name go through one lookup in which a localized entry wins
// over the plain one, while bundleVersion asks the bundle itself.
std::optional<nlohmann::json> infoDictionaryEntry(const platform::Bundle& bundle, std::string_view key) {
  auto localized = bundle.localizedInfoDictionary();
  if (!localized.empty()) {
    if (auto it = localized.find(key); it != localized.end()) return nlohmann::json(it->second);
  }
  const auto& info = bundle.infoDictionary();
  if (info.is_object() && !info.empty()) {
    if (auto it = info.find(std::string(key)); it != info.end()) return *it;
  }
  return std::nullopt;
}

namespace {
std::optional<std::string> textEntry(const platform::Bundle& bundle, std::string_view key) {
  auto entry = infoDictionaryEntry(bundle, key);
  // A number such as 42 under the key gives no value; it is not converted to text.
  if (entry && entry->is_string()) return entry->get<std::string>();
  return std::nullopt;
}
}  // namespace

std::optional<std::string> shortVersion(const platform::Bundle& bundle) {
  return textEntry(bundle, "CFBundleShortVersionString");
}

std::optional<std::string> displayName(const platform::Bundle& bundle) { return textEntry(bundle, "CFBundleName"); }

std::string bundleVersion(const platform::Bundle& bundle) {
  return bundle.objectForInfoDictionaryKey("CFBundleVersion").value_or("unknown");
}

TestHelper::State& TestHelper::state() {
  // Created on the first call, which C++ makes thread-safe, so the mutex exists before anyone
  // locks it.
  static State shared;
  return shared;
}

bool TestHelper::isEnabled() {
  std::lock_guard lock(state().mutex);
  return state().enabled;
}

void TestHelper::setEnabled(bool enabled) {
  std::lock_guard lock(state().mutex);
  state().enabled = enabled;
}

std::function<void(std::type_index)> TestHelper::onMissing() {
  std::lock_guard lock(state().mutex);
  // The copy is made under the lock but called after its release, so a callback may use TestHelper
  // again without deadlock.
  return state().onMissing;
}

void TestHelper::setOnMissing(std::function<void(std::type_index)> callback) {
  std::lock_guard lock(state().mutex);
  state().onMissing = std::move(callback);
}

}  // namespace brenvoldkit
