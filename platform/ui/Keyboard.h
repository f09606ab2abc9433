// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/ui/Geometry.h"

namespace platform::ui {

/// The keyboard notifications the window posts on the default notification centre, and their
/// userInfo. Frames are in window coordinates as {"x","y","width","height"}.
struct Keyboard {
  static constexpr const char* willShowNotification = "KeyboardWillShowNotification";
  static constexpr const char* didShowNotification = "KeyboardDidShowNotification";
  static constexpr const char* willHideNotification = "KeyboardWillHideNotification";
  static constexpr const char* didHideNotification = "KeyboardDidHideNotification";
  static constexpr const char* frameBeginUserInfoKey = "KeyboardFrameBeginUserInfoKey";
  static constexpr const char* frameEndUserInfoKey = "KeyboardFrameEndUserInfoKey";
  static constexpr const char* animationDurationUserInfoKey = "KeyboardAnimationDurationUserInfoKey";
  static constexpr const char* animationCurveUserInfoKey = "KeyboardAnimationCurveUserInfoKey";

  static constexpr double height = 216;
  static constexpr double animationDuration = 0.25;
  static constexpr int animationCurve = 7;

  // The member names are the ones frame() requires, so a rect written here reads back as the same
  // four numbers; rename them in both places together.
  static nlohmann::json toJson(const Rect& rect) {
    return {{"x", rect.origin.x}, {"y", rect.origin.y}, {"width", rect.size.width}, {"height", rect.size.height}};
  }
  /// The frame under `key`, when present and well formed.
  static std::optional<Rect> frame(const nlohmann::json& userInfo, const char* key) {
    // Indexing a const json object by a missing key is undefined, so contains() must come first. A
    // payload that is not an object, null included, also gives nullopt.
    if (!userInfo.is_object() || !userInfo.contains(key)) return std::nullopt;
    const auto& value = userInfo[key];
    for (const char* member : {"x", "y", "width", "height"}) {
      // One bad member rejects the whole frame: {"x":0,"y":264,"width":320} has no height and
      // yields nullopt, not a zero height. is_number() takes integers as well as floats, and keeps
      // the get<double>() calls below from throwing a type error.
      if (!value.is_object() || !value.contains(member) || !value[member].is_number()) return std::nullopt;
    }
    return Rect(value["x"].get<double>(), value["y"].get<double>(), value["width"].get<double>(),
                value["height"].get<double>());
  }
};

}  // namespace platform::ui
