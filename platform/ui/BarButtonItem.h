// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/AttributedString.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {

/// An item of a navigation bar or toolbar: a title, an image or a custom view, with an action.
class BarButtonItem {
 public:
  enum class Style { plain, done };
  using Action = std::function<void()>;

  BarButtonItem() = default;
  BarButtonItem(std::string title, Style style, Action action)
      : title_(std::move(title)), style_(style), action_(std::move(action)) {}
  BarButtonItem(ImagePtr image, Style style, Action action)
      : image_(std::move(image)), style_(style), action_(std::move(action)) {}
  explicit BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image) { image_ = std::move(image); }
  Style style() const { return style_; }
  void setStyle(Style style) { style_ = style; }
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  /// What the screen that disables the item says of why (the driver tells it at a tap).
  const std::string& disabledReason() const { return disabledReason_; }
  void setDisabledReason(std::string reason) { disabledReason_ = std::move(reason); }
  const std::optional<Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color) { tintColor_ = color; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
  void setTitleTextAttributes(TextAttributes attributes, unsigned state) {
    titleAttributes_[state] = std::move(attributes);
  }
  std::optional<TextAttributes> titleTextAttributes(unsigned state) const {
    auto it = titleAttributes_.find(state);
    return it == titleAttributes_.end() ? std::nullopt : std::optional<TextAttributes>(it->second);
  }
  void setAction(Action action) { action_ = std::move(action); }
  bool hasAction() const { return static_cast<bool>(action_); }

  /// Whether the item shows anything: a custom view that is not hidden, or a title or image in a
  /// colour that can be seen (the item's tint, or the title's own colour).
  bool isVisible() const;
  /// A tap on the item: runs the action when enabled; a custom view gets the tap itself.
  bool tap();
  bool matchesTitle(const TitleMatch& title) const;
  std::string screenText() const;

 private:
  std::optional<std::string> title_;
  ImagePtr image_;
  Style style_ = Style::plain;
  std::shared_ptr<View> customView_;
  bool enabled_ = true;
  std::string disabledReason_;
  std::optional<Color> tintColor_;
  int tag_ = 0;
  std::string accessibilityIdentifier_;
  std::map<unsigned, TextAttributes> titleAttributes_;
  Action action_;
};

}  // namespace platform::ui
