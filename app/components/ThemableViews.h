// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

namespace brenvold {

/// A themable view's bindings of receivers ("textColor", "image" …) to theme resource names. The
/// view observes "CustomResourceChanged" while it has a binding and re-applies the receivers of
/// the changed resource ("ResourceId" in the user info), or all of them.
class CustomResourceBindings {
 public:
  /// Sets receiver `receiver` from resource `resource` (none: unbound and cleared).
  using Apply = std::function<void(const std::string& receiver, const std::optional<std::string>& resource)>;

  // Defines the table that ties a view's properties to theme resource names, and the view classes
  // that each own one. Their id setters pass a fixed receiver name and an optional resource name
  // to bindings.setReceiver, and the callback given in the view's constructor does the styling.
  // The receiver names used here must match those tested in the callbacks, since a misspelt one
  // still compiles but styles nothing.
  explicit CustomResourceBindings(Apply apply) : apply_(std::move(apply)) {}

  // The binding is recorded first and the callback runs before the call returns, so the property
  // is up to date at once. An absent resource runs the callback too, which is how a property gets
  // cleared.
  void setReceiver(const std::string& receiver, const std::optional<std::string>& resource);
  const std::map<std::string, std::string>& receiverDict() const { return receiverDict_; }
  // The index from resource to receivers, listed in the order they were first bound to it.
  const std::map<std::string, std::vector<std::string>>& resourceDict() const { return resourceDict_; }
  // Follows the token, which is taken with the first binding and reset when receiverDict_ becomes
  // empty.
  bool isObserving() const { return token_.isActive(); }

 private:
  void onCustomResourceChanged(const platform::Notification& notification);

  // In the views below it captures the owning view's address, so a copy of it would still style
  // that view and not another.
  Apply apply_;
  std::map<std::string, std::string> receiverDict_;
  std::map<std::string, std::vector<std::string>> resourceDict_;
  platform::NotificationCenter::ObserverToken token_;
};

// The plain case: its two receivers are the ones that the label, button and image view classes
// share.
class UIViewCustom : public platform::ui::View {
 public:
  explicit UIViewCustom(platform::ui::Rect frame = {});
  void setBackgroundColorId(const std::optional<std::string>& id) { bindings.setReceiver("backgroundColor", id); }
  void setBorderColorId(const std::optional<std::string>& id) { bindings.setReceiver("borderColor", id); }
  CustomResourceBindings bindings;
};

class UILabelCustom : public platform::ui::Label {
 public:
  explicit UILabelCustom(platform::ui::Rect frame = {});
  void setBackgroundColorId(const std::optional<std::string>& id) { bindings.setReceiver("backgroundColor", id); }
  void setBorderColorId(const std::optional<std::string>& id) { bindings.setReceiver("borderColor", id); }
  void setTextColorId(const std::optional<std::string>& id) { bindings.setReceiver("textColor", id); }
  void setShadowColorId(const std::optional<std::string>& id) { bindings.setReceiver("shadowColor", id); }
  CustomResourceBindings bindings;
};

// The title colour, shadow colour and image are set for the normal state; selectedImage alone
// addresses the selected one.
class UIButtonCustom : public platform::ui::Button {
 public:
  explicit UIButtonCustom(ButtonType type = ButtonType::custom);
  void setBackgroundColorId(const std::optional<std::string>& id) { bindings.setReceiver("backgroundColor", id); }
  void setBorderColorId(const std::optional<std::string>& id) { bindings.setReceiver("borderColor", id); }
  void setTitleColorId(const std::optional<std::string>& id) { bindings.setReceiver("titleColor", id); }
  void setShadowColorId(const std::optional<std::string>& id) { bindings.setReceiver("shadowColor", id); }
  void setImageId(const std::optional<std::string>& id) { bindings.setReceiver("image", id); }
  void setSelectedImageId(const std::optional<std::string>& id) { bindings.setReceiver("selectedImage", id); }
  CustomResourceBindings bindings;
};

// Text colours go to the cell's labels, so the detail setters have a visible effect only if the
// cell has a detail label.
class UITableViewCellCustom : public platform::ui::TableViewCell {
 public:
  UITableViewCellCustom(Style style, std::string reuseIdentifier);
  void setTextColorId(const std::optional<std::string>& id) { bindings.setReceiver("textColor", id); }
  void setHighlightedTextColorId(const std::optional<std::string>& id) {
    bindings.setReceiver("highlightedTextColor", id);
  }
  void setShadowColorId(const std::optional<std::string>& id) { bindings.setReceiver("shadowColor", id); }
  void setDetailTextColorId(const std::optional<std::string>& id) { bindings.setReceiver("detailTextColor", id); }
  void setHighlightedDetailTextColorId(const std::optional<std::string>& id) {
    bindings.setReceiver("highlightedDetailTextColor", id);
  }
  void setDetailShadowColorId(const std::optional<std::string>& id) { bindings.setReceiver("detailShadowColor", id); }
  // Colours the backgroundView, so install that view before binding; otherwise the colour waits
  // until the binding is applied again. The selected background works the same way.
  void setBackgroundColorId(const std::optional<std::string>& id) { bindings.setReceiver("backgroundColor", id); }
  void setSelectedBackgroundColorId(const std::optional<std::string>& id) {
    bindings.setReceiver("selectedBackgroundColor", id);
  }
  void setBorderColorId(const std::optional<std::string>& id) { bindings.setReceiver("borderColor", id); }
  void setImageId(const std::optional<std::string>& id) { bindings.setReceiver("image", id); }
  CustomResourceBindings bindings;
};

class UIImageViewCustom : public platform::ui::ImageView {
 public:
  explicit UIImageViewCustom(platform::ui::Rect frame = {});
  /// Bound to image `imageId` and sized to it at the origin.
  static std::shared_ptr<UIImageViewCustom> withImageId(const std::string& imageId);
  void setBackgroundColorId(const std::optional<std::string>& id) { bindings.setReceiver("backgroundColor", id); }
  void setBorderColorId(const std::optional<std::string>& id) { bindings.setReceiver("borderColor", id); }
  // Swaps the image but leaves the frame alone; withImageId is what sizes the view.
  void setImageId(const std::optional<std::string>& id) { bindings.setReceiver("image", id); }
  CustomResourceBindings bindings;
};

}  // namespace brenvold
