// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class View;

enum class LayoutAttribute {
  notAnAttribute,
  left,
  right,
  top,
  bottom,
  leading,
  trailing,
  width,
  height,
  centerX,
  centerY
};
enum class LayoutRelation { lessThanOrEqual, equal, greaterThanOrEqual };

/// A layout constraint as the screens read and change it: its items, attributes, relation,
/// multiplier, constant and activation. Nothing solves them; layout is the views' own code.
/// An active constraint is held by its first item's view (`View::constraints()`).
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  LayoutConstraint(std::weak_ptr<View> firstItem, LayoutAttribute firstAttribute, LayoutRelation relation,
                   std::weak_ptr<View> secondItem, LayoutAttribute secondAttribute, double multiplier, double constant);

  std::shared_ptr<View> firstItem() const { return firstItem_.lock(); }
  LayoutAttribute firstAttribute() const { return firstAttribute_; }
  LayoutRelation relation() const { return relation_; }
  std::shared_ptr<View> secondItem() const { return secondItem_.lock(); }
  LayoutAttribute secondAttribute() const { return secondAttribute_; }
  double multiplier() const { return multiplier_; }

  double constant() const { return constant_; }
  /// Changing the constant asks the first item's superview for layout.
  void setConstant(double constant);
  double priority() const { return priority_; }
  void setPriority(double priority) { priority_ = priority; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  bool isActive() const { return active_; }
  void setActive(bool active);
  static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

 private:
  std::weak_ptr<View> firstItem_;
  LayoutAttribute firstAttribute_;
  LayoutRelation relation_;
  std::weak_ptr<View> secondItem_;
  LayoutAttribute secondAttribute_;
  double multiplier_;
  double constant_;
  double priority_ = 1000;
  std::string identifier_;
  bool active_ = false;
};

/// One attribute of one view, from which constraints are made (`view->topAnchor()`).
class LayoutAnchor {
 public:
  LayoutAnchor(std::weak_ptr<View> view, LayoutAttribute attribute) : view_(std::move(view)), attribute_(attribute) {}

  std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutAnchor& other, double constant = 0,
                                                      double multiplier = 1) const;
  std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const LayoutAnchor& other,
                                                                   double constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const LayoutAnchor& other, double constant = 0) const;
  /// Width and height anchors: a fixed size.
  std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const;

 private:
  std::shared_ptr<LayoutConstraint> make(LayoutRelation relation, const LayoutAnchor* other, double constant,
                                         double multiplier) const;
  std::weak_ptr<View> view_;
  LayoutAttribute attribute_;
};

}  // namespace platform::ui
