// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform::ui {

/// A push button: title, title colour, image and background image per control state. A state
/// without its own value shows the normal state's.
class Button : public Control {
 public:
  // Decides the title colour when none is stored: custom gives white, system the tint.
  enum class ButtonType { custom, system };

  explicit Button(ButtonType type = ButtonType::custom, Rect frame = {});
  std::string kind() const override { return "Button"; }
  ButtonType buttonType() const { return type_; }

  // An empty optional removes the state's entry, so the fallback value shows again. An empty
  // string is stored and still counts as a title, which keeps the image name from matching.
  void setTitle(std::optional<std::string> title, unsigned state = ControlState::normal);
  std::optional<std::string> titleForState(unsigned state) const;
  std::optional<std::string> currentTitle() const { return titleForState(this->state()); }
  void setTitleColor(std::optional<Color> color, unsigned state = ControlState::normal);
  std::optional<Color> titleColorForState(unsigned state) const;
  std::optional<Color> currentTitleColor() const { return titleColorForState(this->state()); }
  void setTitleShadowColor(std::optional<Color> color, unsigned state = ControlState::normal);
  std::optional<Color> titleShadowColorForState(unsigned state) const;
  void setImage(ImagePtr image, unsigned state = ControlState::normal);
  ImagePtr imageForState(unsigned state) const;
  ImagePtr currentImage() const { return imageForState(this->state()); }
  void setBackgroundImage(ImagePtr image, unsigned state = ControlState::normal);
  ImagePtr backgroundImageForState(unsigned state) const;

  /// The label showing the current title (created on first use).
  std::shared_ptr<Label> titleLabel();
  std::shared_ptr<ImageView> imageView();
  EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(EdgeInsets insets) { contentEdgeInsets_ = insets; }
  // Not counted by sizeThatFits, which adds only the content insets; the same goes for the image
  // insets.
  EdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
  void setTitleEdgeInsets(EdgeInsets insets) { titleEdgeInsets_ = insets; }
  EdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
  void setImageEdgeInsets(EdgeInsets insets) { imageEdgeInsets_ = insets; }
  bool showsTouchWhenHighlighted() const { return showsTouch_; }
  void setShowsTouchWhenHighlighted(bool shows) { showsTouch_ = shows; }

  // Ignores the size passed in: the result comes from the title, the image and the content insets,
  // which is why intrinsicContentSize can pass an empty one.
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override { return sizeThatFits({}); }

  std::string screenText() const override;
  /// Answers to its current title, its accessibility identifier, or (without title) its image name.
  bool matchesTitle(const TitleMatch& title) const override;
  /// A finger's tap: highlighted while down, then touch-up-inside. Does nothing when unreachable.
  bool tap() override;
  // Leaves the button's own label and image view out of the screen text, since screenText already
  // writes the title and image. Before they are created the pointers are null and no subview
  // equals them.
  bool showsInScreenText(const View& subview) const override {
    return &subview != titleLabel_.get() && &subview != imageView_.get();
  }

 protected:
  // The current title, colour and image depend on the control state, so existing subviews are
  // refreshed when it changes.
  void stateDidChange() override { refreshContent(); }

 private:
  template <class T>
  static std::optional<T> lookup(const std::map<unsigned, T>& values, unsigned state);
  void refreshContent();

  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, Color> titleShadowColors_;
  // Holds no null pointers: setImage erases the state's entry instead, so a found entry is an
  // image to show.
  std::map<unsigned, ImagePtr> images_;
  std::map<unsigned, ImagePtr> backgroundImages_;
  // Null until titleLabel() is first called; refreshContent and sizeThatFits check for that.
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentEdgeInsets_;
  EdgeInsets titleEdgeInsets_;
  EdgeInsets imageEdgeInsets_;
  bool showsTouch_ = false;
};

}  // namespace platform::ui
