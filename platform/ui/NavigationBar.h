// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/AttributedString.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace platform::ui {

/// How a navigation bar looks in one of its states (standard, scroll edge, compact).
struct NavigationBarAppearance {
  enum class Background { default_, opaque, transparent };
  Background background = Background::default_;
  std::optional<Color> backgroundColor;
  std::optional<Color> shadowColor;
  ImagePtr shadowImage;
  TextAttributes titleTextAttributes;
  TextAttributes largeTitleTextAttributes;

  void configureWithDefaultBackground() { *this = NavigationBarAppearance{}; }
  void configureWithOpaqueBackground() {
    *this = NavigationBarAppearance{};
    background = Background::opaque;
    backgroundColor = Color::whiteColor();
  }
  void configureWithTransparentBackground() {
    *this = NavigationBarAppearance{};
    background = Background::transparent;
    backgroundColor = Color::clear();
    shadowColor = Color::clear();
  }
  friend bool operator==(const NavigationBarAppearance&, const NavigationBarAppearance&) = default;
};

/// The bar of a navigation controller. It shows the items of the controllers on the stack; the
/// back button appears when there is an item below the top one.
class NavigationBar : public View {
 public:
  enum class BarStyle { default_, black };

  NavigationBar();
  std::string kind() const override { return "NavigationBar"; }

  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { barStyle_ = style; }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color) { barTint_ = color; }
  const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
  void setTitleTextAttributes(TextAttributes attributes) { titleAttributes_ = std::move(attributes); }
  const ImagePtr& shadowImage() const { return shadowImage_; }
  void setShadowImage(ImagePtr image) { shadowImage_ = std::move(image); }
  bool prefersLargeTitles() const { return prefersLargeTitles_; }
  void setPrefersLargeTitles(bool prefers) { prefersLargeTitles_ = prefers; }
  const std::optional<NavigationBarAppearance>& standardAppearance() const { return standard_; }
  void setStandardAppearance(std::optional<NavigationBarAppearance> a) { standard_ = std::move(a); }
  const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdge_; }
  void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> a) { scrollEdge_ = std::move(a); }
  const std::optional<NavigationBarAppearance>& compactAppearance() const { return compact_; }
  void setCompactAppearance(std::optional<NavigationBarAppearance> a) { compact_ = std::move(a); }

  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items) { items_ = std::move(items); }
  std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
  std::shared_ptr<NavigationItem> backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }
  /// The top item's title.
  std::optional<std::string> shownTitle() const;
  /// The back button's title, when the bar shows one.
  std::optional<std::string> backButtonTitle() const;
  /// Where a tap on the back button goes (the navigation controller pops).
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

  std::string screenText() const override;
  /// Answers to the back button's title (or "<") and to the items on show.
  bool matchesTitle(const TitleMatch& title) const override;
  bool isEnabledForTitle(const TitleMatch& title) const override;
  std::string disabledReasonForTitle(const TitleMatch& title) const override;
  bool tapTitle(const TitleMatch& title) override;

 private:
  /// The item on show that answers to `title`.
  std::shared_ptr<BarButtonItem> itemTitled(const TitleMatch& title) const;

  BarStyle barStyle_ = BarStyle::default_;
  bool translucent_ = true;
  std::optional<Color> barTint_;
  TextAttributes titleAttributes_;
  ImagePtr shadowImage_;
  bool prefersLargeTitles_ = false;
  std::optional<NavigationBarAppearance> standard_;
  std::optional<NavigationBarAppearance> scrollEdge_;
  std::optional<NavigationBarAppearance> compact_;
  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::function<void()> backAction_;
};

}  // namespace platform::ui
