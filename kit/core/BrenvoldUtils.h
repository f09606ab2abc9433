// SPDX-License-Identifier: Apache-2.0
#pragma once

// Small utilities the records, facades and the application share. The fallback rule of string
// enumerations lives with the JSON helpers (platform::RawEnumTable, decodeWithFallback,
// valueOrFallback).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "kit/core/Result.h"
#include "platform/foundation/AttributedString.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"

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

/// Kinds of things the link detector looks for; combine them with `|`.
using TextCheckingTypes = std::uint64_t;
struct TextCheckingType {
  static constexpr TextCheckingTypes link = 1u << 5;
  static constexpr TextCheckingTypes phoneNumber = 1u << 11;
};

/// The markup `html` parses: `fragment` inside a span that sets the font and `fontSize`, the
/// size written as its shortest decimal text with at least one fractional digit ("14.0").
std::string htmlWrapper(std::string_view fragment, double fontSize);

/// `fragment` (UTF-8 HTML) as styled text: the wrapper above parsed without loading anything
/// (no network, no DTD, no external entities; scripts, styles and images are dropped), bold,
/// italic, underline, strike-through and link runs kept, then `addLinks` with links and phone
/// numbers. Fails when the fragment is not valid UTF-8 or the markup cannot be parsed at all;
/// malformed but readable markup gives what the parser recovers.
Result<platform::AttributedString, platform::ErrorPtr> html(std::string_view fragment, double fontSize);

/// Links and underlines (style 1) every web address ("http://…", "https://…", "www.…") in
/// `text`; the link is the address, "http://" put before a "www." form. Phone numbers carry no
/// address and stay as they are. Ranges are byte offsets, as everywhere in AttributedString; an
/// address ends before the first character outside ASCII, so runs never split a character.
/// Fails, changing nothing, for kinds other than links and phone numbers.
[[nodiscard]] platform::ErrorPtr addLinks(platform::AttributedString& text, TextCheckingTypes types);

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
