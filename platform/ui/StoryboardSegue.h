// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <memory>
#include <string>

namespace platform::ui {

class View;
class ViewController;

enum class SegueKind { push, modal, popover, embed, unwind, custom };

/// One transition from a source controller to a destination. `perform` carries out the kind's
/// transition; custom segues are subclasses that override it.
class StoryboardSegue {
 public:
  StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
                  std::shared_ptr<ViewController> destination, SegueKind kind = SegueKind::custom);
  virtual ~StoryboardSegue() = default;

  const std::string& identifier() const { return identifier_; }
  const std::shared_ptr<ViewController>& source() const { return source_; }
  const std::shared_ptr<ViewController>& destination() const { return destination_; }
  SegueKind kind() const { return kind_; }

  /// push: onto the source's navigation controller (presented when there is none); modal: present;
  /// popover: present as a popover anchored at the sender (a view or a bar button item); embed: the
  /// destination becomes a child shown in the container view; unwind: back to the destination
  /// (pop and/or dismiss). Custom: nothing here.
  virtual void perform();

  // Set by the registry before `prepare`.
  std::any sender;
  std::shared_ptr<View> containerView;  // embed
  std::string unwindAction;             // unwind

 private:
  void performUnwind();

  std::string identifier_;
  std::shared_ptr<ViewController> source_;
  std::shared_ptr<ViewController> destination_;
  SegueKind kind_;
};

}  // namespace platform::ui
