// SPDX-License-Identifier: Apache-2.0
#pragma once

// Small utilities the records, facades and the application share. The fallback rule of string
// enumerations lives with the JSON helpers (platform::RawEnumTable, decodeWithFallback,
// valueOrFallback).

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"

namespace brenvoldkit {

/// The entry of the bundle's localized info dictionary when that is not empty and has the key,
/// else of its info dictionary when that is not empty and has the key, else none.
std::optional<nlohmann::json> infoDictionaryEntry(const platform::Bundle& bundle, std::string_view key);
/// "CFBundleShortVersionString" when it is text.
std::optional<std::string> shortVersion(const platform::Bundle& bundle);
/// "CFBundleName" when it is text.
std::optional<std::string> displayName(const platform::Bundle& bundle);
/// "CFBundleVersion" when it is text, else "unknown".
std::string bundleVersion(const platform::Bundle& bundle);

/// A registry through which shared objects could be replaced by substitutes. Nothing registers
/// any, so every lookup gives nothing and callers keep their own instance.
class TestHelper {
 public:
  static bool isTesting() { return false; }
  static bool isEnabled();
  static void setEnabled(bool enabled);
  static std::function<void(std::type_index)> onMissing();
  static void setOnMissing(std::function<void(std::type_index)> callback);

  /// Always nothing.
  static std::shared_ptr<void> resolveObjc(std::type_index type) {
    (void)type;
    return nullptr;
  }
  /// The value of `make`, evaluated once.
  template <class F>
  static auto resolve(F&& make) {
    return std::forward<F>(make)();
  }
  /// The object registered for T, if any.
  template <class T>
  static std::shared_ptr<T> get() {
    std::lock_guard lock(state().mutex);
    auto it = state().instances.find(std::type_index(typeid(T)));
    if (it == state().instances.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  struct State {
    std::mutex mutex;
    bool enabled = false;
    std::function<void(std::type_index)> onMissing = [](std::type_index) {};
    std::unordered_map<std::type_index, std::shared_ptr<void>> instances;
  };
  static State& state();
};

}  // namespace brenvoldkit
