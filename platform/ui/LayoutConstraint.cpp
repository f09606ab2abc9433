// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/LayoutConstraint.h"

#include "platform/ui/View.h"

namespace platform::ui {

// Makes constraints from anchors and moves them on and off the view of their first item. An
// anchor's make() returns an inactive constraint that only the caller holds; activating it hands a
// shared pointer to the first view. Both items are weak, so a constraint keeps no view alive, and
// either may come back null later. setActive uses shared_from_this(), so a constraint must be
// owned by a shared_ptr before it is activated.
LayoutConstraint::LayoutConstraint(std::weak_ptr<View> firstItem, LayoutAttribute firstAttribute,
                                   LayoutRelation relation, std::weak_ptr<View> secondItem,
                                   LayoutAttribute secondAttribute, double multiplier, double constant)
    : firstItem_(std::move(firstItem)),
      firstAttribute_(firstAttribute),
      relation_(relation),
      secondItem_(std::move(secondItem)),
      secondAttribute_(secondAttribute),
      multiplier_(multiplier),
      constant_(constant) {}

void LayoutConstraint::setConstant(double constant) {
  constant_ = constant;
  // The new constant is kept even when the view is gone. Layout is requested whether or not the
  // constraint is active.
  if (auto view = firstItem()) {
    view->setNeedsLayout();
    if (auto parent = view->superview()) parent->setNeedsLayout();
  }
}

void LayoutConstraint::setActive(bool active) {
  // Stops a repeated activation from adding the constraint to the view twice.
  if (active == active_) return;
  // Set before the view is told, so a nested call with the same value returns at the check above.
  active_ = active;
  auto view = firstItem();
  if (!view) return;
  if (active)
    view->addConstraint(shared_from_this());
  else
    view->removeConstraint(shared_from_this());
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints)
    if (c) c->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints)
    if (c) c->setActive(false);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::make(LayoutRelation relation, const LayoutAnchor* other,
                                                     double constant, double multiplier) const {
  // The constructor takes multiplier before constant, the reverse of make(). Both are doubles, so
  // swapping them would still compile.
  return std::make_shared<LayoutConstraint>(view_, attribute_, relation, other ? other->view_ : std::weak_ptr<View>{},
                                            other ? other->attribute_ : LayoutAttribute::notAnAttribute, multiplier,
                                            constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualTo(const LayoutAnchor& other, double constant,
                                                                  double multiplier) const {
  return make(LayoutRelation::equal, &other, constant, multiplier);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintGreaterThanOrEqualTo(const LayoutAnchor& other,
                                                                               double constant) const {
  return make(LayoutRelation::greaterThanOrEqual, &other, constant, 1);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqualTo(const LayoutAnchor& other,
                                                                            double constant) const {
  return make(LayoutRelation::lessThanOrEqual, &other, constant, 1);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToConstant(double constant) const {
  // With no other anchor the second item is empty: a constant of 44 gives notAnAttribute,
  // multiplier 1 and constant 44.
  return make(LayoutRelation::equal, nullptr, constant, 1);
}

}  // namespace platform::ui
