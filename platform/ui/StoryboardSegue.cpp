// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/StoryboardSegue.h"

#include <algorithm>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

// Carries out one storyboard transition by turning the segue's kind into calls on the two
// controllers. The constructor takes shared ownership of both. The sender and container view are
// public fields that must be filled in before perform runs, because the popover and embed branches
// read them there. Unwinding has its own path, which first clears a presentation and then pops a
// navigation stack.
StoryboardSegue::StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
                                 std::shared_ptr<ViewController> destination, SegueKind kind)
    : identifier_(std::move(identifier)),
      source_(std::move(source)),
      destination_(std::move(destination)),
      kind_(kind) {}

void StoryboardSegue::perform() {
  if (!source_ || !destination_) return;
  switch (kind_) {
    case SegueKind::push:
      source_->show(destination_, sender);
      break;
    case SegueKind::modal:
      source_->present(destination_, true);
      break;
    case SegueKind::popover: {
      destination_->setModalPresentationStyle(ModalPresentationStyle::popover);
      auto popover = destination_->popoverPresentationController();
      // The pointer form of any_cast gives null on a type mismatch, and the stored type must match
      // exactly: a sender holding a shared_ptr to a View subclass does not count as a View here.
      if (const auto* view = std::any_cast<std::shared_ptr<View>>(&sender); view && *view) {
        popover->setSourceView(*view);
        popover->setSourceRect((*view)->bounds());
      } else if (const auto* item = std::any_cast<std::shared_ptr<BarButtonItem>>(&sender); item && *item) {
        popover->setBarButtonItem(*item);
      }
      source_->present(destination_, true);
      break;
    }
    case SegueKind::embed: {
      // viewIfLoaded does not force the source's view to load. With no container at all, the
      // destination still becomes a child but its view is not placed.
      auto container = containerView ? containerView : source_->viewIfLoaded();
      source_->addChildViewController(destination_);
      if (container) {
        auto view = destination_->view();
        view->setFrame(container->bounds());
        container->addSubview(view);
      }
      destination_->didMoveToParentViewController(source_);
      break;
    }
    case SegueKind::unwind:
      performUnwind();
      break;
    case SegueKind::custom:
      break;
  }
}

void StoryboardSegue::performUnwind() {
  // Back from the source to the destination: pop within a navigation stack, dismiss what the
  // destination's screen presented.
  auto destinationRoot = destination_->rootOfContainment();
  // Dismissal is needed only when the source lives in another containment tree than the
  // destination. Within one tree the loop below pops instead.
  if (destinationRoot->presentedViewController() && source_->rootOfContainment() != destinationRoot) {
    destinationRoot->dismiss(true);
  }
  auto member = destination_;
  // Climbs until member is a direct child of a navigation controller, since that is what sits on
  // its stack: a destination nested in a tab controller pops to the tab controller.
  while (auto parent = member->parentViewController()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(parent)) {
      if (nav->topViewController() != member) nav->popToViewController(member, true);
      break;
    }
    member = parent;
  }
}

}  // namespace platform::ui
