// SPDX-License-Identifier: Apache-2.0
#include "app/components/ThemableViews.h"

#include <algorithm>

#include "app/components/CustomConfig.h"

namespace brenvold {
namespace {

using ResourceName = std::optional<std::string>;

// Ties view properties to named theme resources so that views are restyled when a resource
// changes. An id setter calls setReceiver, which records the pair and runs the view's callback;
// the callback looks the resource up in CustomConfig and sets the property. A change notification
// runs the same callback with the recorded names, so first styling and restyling share one path.
std::optional<platform::Color> themeColor(const ResourceName& resource) {
  return resource ? CustomConfig::currentConfig().colorWithName(*resource) : std::nullopt;
}

platform::ui::ImagePtr themeImage(const ResourceName& resource) {
  return resource ? CustomConfig::currentConfig().imageWithName(*resource) : nullptr;
}

/// The receivers every themable view has; false for one it does not know.
bool applyViewReceiver(platform::ui::View& view, const std::string& receiver, const ResourceName& resource) {
  // An absent resource gives no colour, and that absence is written to the view too, so unbinding
  // removes the earlier colour.
  if (receiver == "backgroundColor") {
    view.setBackgroundColor(themeColor(resource));
  } else if (receiver == "borderColor") {
    view.layer().borderColor = themeColor(resource);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void CustomResourceBindings::setReceiver(const std::string& receiver, const ResourceName& resource) {
  if (resource) {
    // Tested before the insertion below, so that a further binding does not register a second
    // observer. The callback captures this, so the bindings object must stay at its address while
    // it observes.
    if (receiverDict_.empty()) {
      token_ = platform::NotificationCenter::defaultCenter().addObserver(
          CustomConfig::resourceChangedNotification, nullptr,
          [this](const platform::Notification& notification) { onCustomResourceChanged(notification); });
    }
    receiverDict_[receiver] = *resource;
    // This reverse index lets a change find its receivers by resource name. Binding textColor and
    // then borderColor to "accent" lists both under "accent"; the search keeps a repeated binding
    // from being listed, and applied, twice.
    auto& receivers = resourceDict_[*resource];
    if (std::find(receivers.begin(), receivers.end(), receiver) == receivers.end()) receivers.push_back(receiver);
  } else {
    receiverDict_.erase(receiver);
    // Removing the last binding ends the observation; a later call with a resource registers
    // again.
    if (receiverDict_.empty()) token_.reset();
  }
  apply_(receiver, resource);
}

void CustomResourceBindings::onCustomResourceChanged(const platform::Notification& notification) {
  if (resourceDict_.empty()) return;
  const auto& info = notification.userInfo;
  // A change that names its resource runs just the receivers listed for it, and an unlisted name
  // ends the call. Without a string ResourceId, the loop at the end re-applies everything listed.
  if (info.is_object() && info.contains("ResourceId") && info["ResourceId"].is_string()) {
    auto resource = info["ResourceId"].get<std::string>();
    auto it = resourceDict_.find(resource);
    if (it == resourceDict_.end()) return;
    // The callback must not call setReceiver, which can append to the list being walked.
    for (const auto& receiver : it->second) apply_(receiver, resource);
    return;
  }
  for (const auto& [resource, receivers] : resourceDict_) {
    for (const auto& receiver : receivers) apply_(receiver, resource);
  }
}

UIViewCustom::UIViewCustom(platform::ui::Rect frame)
    : View(frame), bindings([this](const std::string& receiver, const ResourceName& resource) {
        applyViewReceiver(*this, receiver, resource);
      }) {}

UILabelCustom::UILabelCustom(platform::ui::Rect frame)
    : Label(frame), bindings([this](const std::string& receiver, const ResourceName& resource) {
        if (applyViewReceiver(*this, receiver, resource)) return;
        if (receiver == "textColor") {
          // The text colour is set only when one is found, so unbinding leaves the present colour
          // in place, whereas the shadow colour is cleared.
          if (auto color = themeColor(resource)) setTextColor(*color);
        } else if (receiver == "shadowColor") {
          setShadowColor(themeColor(resource));
        }
      }) {}

UIButtonCustom::UIButtonCustom(ButtonType type)
    : Button(type), bindings([this](const std::string& receiver, const ResourceName& resource) {
        using platform::ui::ControlState::highlighted;
        using platform::ui::ControlState::normal;
        using platform::ui::ControlState::selected;
        if (applyViewReceiver(*this, receiver, resource)) return;
        if (receiver == "titleColor") {
          setTitleColor(themeColor(resource), normal);
        } else if (receiver == "shadowColor") {
          setTitleShadowColor(themeColor(resource), normal);
        } else if (receiver == "image") {
          setImage(themeImage(resource), normal);
        } else if (receiver == "selectedImage") {
          setImage(themeImage(resource), selected);
          // The combined state is set as well, so that a selected button keeps this image while it
          // is pressed.
          setImage(themeImage(resource), selected | highlighted);
        }
      }) {}

// Does without applyViewReceiver, since a cell's backgroundColor goes to its background view and
// not to the cell itself.
UITableViewCellCustom::UITableViewCellCustom(Style style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)),
      bindings([this](const std::string& receiver, const ResourceName& resource) {
        auto color = themeColor(resource);
        auto& text = *textLabel();
        auto detail = detailTextLabel();
        if (receiver == "textColor") {
          if (color) text.setTextColor(*color);
        } else if (receiver == "highlightedTextColor") {
          text.setHighlightedTextColor(color);
        } else if (receiver == "shadowColor") {
          text.setShadowColor(color);
        } else if (receiver == "detailTextColor") {
          if (detail && color) detail->setTextColor(*color);
        } else if (receiver == "highlightedDetailTextColor") {
          if (detail) detail->setHighlightedTextColor(color);
        } else if (receiver == "detailShadowColor") {
          if (detail) detail->setShadowColor(color);
        } else if (receiver == "backgroundColor") {
          if (backgroundView()) backgroundView()->setBackgroundColor(color);
        } else if (receiver == "selectedBackgroundColor") {
          if (selectedBackgroundView()) selectedBackgroundView()->setBackgroundColor(color);
        } else if (receiver == "borderColor") {
          layer().borderColor = color;
        } else if (receiver == "image") {
          imageView()->setImage(themeImage(resource));
        }
      }) {}

UIImageViewCustom::UIImageViewCustom(platform::ui::Rect frame)
    : ImageView(frame), bindings([this](const std::string& receiver, const ResourceName& resource) {
        if (applyViewReceiver(*this, receiver, resource)) return;
        if (receiver == "image") setImage(themeImage(resource));
      }) {}

std::shared_ptr<UIImageViewCustom> UIImageViewCustom::withImageId(const std::string& imageId) {
  auto view = std::make_shared<UIImageViewCustom>();
  view->setImageId(imageId);
  // setImageId has already applied the image, so its size can be read here: a 24 by 16 image gives
  // the frame 0, 0, 24, 16. With no image the default frame stays.
  if (auto image = view->image()) view->setFrame({{0, 0}, image->size()});
  return view;
}

}  // namespace brenvold
