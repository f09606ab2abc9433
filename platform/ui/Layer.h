// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Transform3D.h"

namespace platform::ui {

/// A property animation added to a layer; kept as given, nothing moves.
struct BasicAnimation {
  std::string keyPath;
  std::string timingFunction;  // "linear", "easeIn", "easeOut", "easeInEaseOut"
  double duration = 0;
  double repeatCount = 0;
  bool autoreverses = false;
  std::optional<Point> fromValue;
  std::optional<Point> toValue;
};

/// A transition added to a layer (type "push", "fade", ...; subtype "fromLeft", "fromRight", ...);
/// kept as given, nothing moves.
struct Transition {
  std::string type;
  std::string subtype;
  double duration = 0;
  std::string timingFunction;  // as BasicAnimation's
};

/// The key under which the platform adds a layer's transition.
inline constexpr const char* kTransitionKey = "transition";

/// What the screens set on a view's layer. Plain state; nothing is composited.
struct Layer {
  double cornerRadius = 0;
  double borderWidth = 0;
  std::optional<Color> borderColor;
  bool masksToBounds = false;
  std::optional<Color> shadowColor;
  double shadowOpacity = 0;
  double shadowRadius = 3;
  Size shadowOffset{0, -3};
  std::optional<Rect> shadowPath;  // the bounds of the shadow's path, when one is set
  double zPosition = 0;
  Transform3D transform;
  double anchorPointZ = 0;
  bool doubleSided = true;
  std::map<std::string, BasicAnimation> animations;  // by key; adding under a key replaces

  std::map<std::string, Transition> transitions;  // by key; adding under a key replaces

  void addAnimation(BasicAnimation animation, const std::string& key) { animations[key] = std::move(animation); }
  void addAnimation(Transition transition, const std::string& key) { transitions[key] = std::move(transition); }
};

}  // namespace platform::ui
