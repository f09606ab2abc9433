// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/ui/ScreenText.h"

namespace platform::ui {
namespace {

/// The content view of cells and header views: the built-in labels show in the owner's line, so
/// they are left out of the tree below it.
class BuiltInPartsView : public View {
 public:
  explicit BuiltInPartsView(std::vector<std::weak_ptr<View>> parts) : parts_(std::move(parts)) {}
  bool showsInScreenText(const View& subview) const override {
    // Parts are matched by address, so labels an app adds itself still show. A part that has
    // expired locks to null, which never equals the address of a real subview.
    return std::none_of(parts_.begin(), parts_.end(), [&](const auto& part) { return part.lock().get() == &subview; });
  }

 private:
  // Weak, so this list doesn't keep a label alive by itself; the cell or header view holds the
  // strong references.
  std::vector<std::weak_ptr<View>> parts_;
};

// Swaps the view held in `slot`, which is the owner's own field, passed by reference. The old view
// leaves the tree before the slot is overwritten, as the slot may be its last strong reference
// here. Passing null just clears the slot. Setting the same view again works too: `view` keeps it
// alive while it is taken out and put back.
void replaceSubview(View& owner, std::shared_ptr<View>& slot, std::shared_ptr<View> view, bool atBack) {
  if (slot) slot->removeFromSuperview();
  slot = std::move(view);
  if (!slot) return;
  slot->setFrame(owner.bounds());
  if (atBack)
    owner.insertSubview(slot, 0);
  else
    owner.addSubview(slot);
}

// Gives an empty string for a missing, hidden or blank label, which `appendWord` then skips
// without leaving a stray space.
std::string labelText(const std::shared_ptr<Label>& label) {
  if (!label || label->isHidden() || !label->text() || label->text()->empty()) return {};
  return ScreenText::quote(*label->text()) + (label->isEnabled() ? "" : " disabled");
}

void appendWord(std::string& out, const std::string& word) {
  if (word.empty()) return;
  if (!out.empty()) out += " ";
  out += word;
}

}  // namespace

// The parts are only created here; `attachParts` puts them into the tree later. `contentView_` is
// declared before the labels and so would be initialized before them, which is why it is built in
// the body, once the labels it must know about exist.
TableViewCell::TableViewCell(Style style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      textLabel_(std::make_shared<Label>()),
      detailTextLabel_(style == Style::default_ ? nullptr : std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
  std::vector<std::weak_ptr<View>> parts{textLabel_, imageView_};
  if (detailTextLabel_) parts.push_back(detailTextLabel_);
  contentView_ = std::make_shared<BuiltInPartsView>(std::move(parts));
}

// Takes the old view out at once but only stores the new one; the next `layoutSubviews` adds it
// and places it.
void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  replaceSubview(*this, backgroundView_, std::move(view), true);
}

// Can be called repeatedly: a part is inserted only when its superview isn't the expected one, so
// parts already in place keep their position.
void TableViewCell::attachParts() {
  // A background view sits at index 0, so the content view goes to 1 to stay in front of it. A
  // background set later is inserted at 0 and pushes the content view up.
  if (contentView_->superview().get() != this) insertSubview(contentView_, backgroundView_ ? 1 : 0);
  // Fixed indices 0, 1 and 2 put the built-in parts before views that were added to the content
  // view earlier.
  if (imageView_->superview() != contentView_) contentView_->insertSubview(imageView_, 0);
  if (textLabel_->superview() != contentView_) contentView_->insertSubview(textLabel_, 1);
  if (detailTextLabel_ && detailTextLabel_->superview() != contentView_)
    contentView_->insertSubview(detailTextLabel_, 2);
}

void TableViewCell::layoutSubviews() {
  attachParts();
  // A custom accessory view wins over the accessory type and takes its own width. With a built-in
  // type, a cell 320 wide leaves 320 - 34 = 286 for the content.
  double accessoryWidth = accessoryView_                          ? accessoryView_->frame().width()
                          : accessoryType_ == AccessoryType::none ? 0
                                                                  : 34;
  if (accessoryView_) {
    if (accessoryView_->superview().get() != this) addSubview(accessoryView_);
    Rect frame = accessoryView_->frame();
    // Keeps the view's size, flush right and centred vertically: 50 by 30 in a 320 by 44 cell
    // lands at x 270, y 7.
    accessoryView_->setFrame(Rect(bounds().width() - frame.width(), (bounds().height() - frame.height()) / 2,
                                  frame.width(), frame.height()));
  }
  Rect content(0, 0, std::max(0.0, bounds().width() - accessoryWidth), bounds().height());
  contentView_->setFrame(content);
  if (backgroundView_) backgroundView_->setFrame(bounds());
  double x = 16;
  if (imageView_->image()) {
    // The image keeps its natural size and moves the text right: one 24 wide starts at 16, so the
    // text starts at 16 + 24 + 16 = 56.
    Size size = imageView_->image()->size();
    imageView_->setFrame(Rect(x, (content.height() - size.height) / 2, size.width, size.height));
    x += size.width + 16;
  }
  // Leaves a margin of 16 on the right; content 286 wide without an image gives 286 - 16 - 16 =
  // 254. Clamped so that a narrow cell never gets a negative width.
  double width = std::max(0.0, content.width() - x - 16);
  // The detail label needs no null check here, since the constructor creates one for each style
  // but the default. At height 44 the title spans 4 to 22 and the detail 22 to 40.
  if (style_ == Style::subtitle) {
    textLabel_->setFrame(Rect(x, 4, width, content.height() / 2 - 4));
    detailTextLabel_->setFrame(Rect(x, content.height() / 2, width, content.height() / 2 - 4));
  } else if (detailTextLabel_) {
    // The two value styles share this layout, each label getting half the width.
    textLabel_->setFrame(Rect(x, 0, width / 2, content.height()));
    detailTextLabel_->setFrame(Rect(x + width / 2, 0, width / 2, content.height()));
  } else {
    textLabel_->setFrame(Rect(x, 0, width, content.height()));
  }
}

std::string TableViewCell::screenText() const {
  std::string out = position_;
  appendWord(out, labelText(textLabel_));
  appendWord(out, labelText(detailTextLabel_));
  switch (accessoryType_) {
    case AccessoryType::disclosureIndicator:
      appendWord(out, ">");
      break;
    case AccessoryType::checkmark:
      appendWord(out, "checked");
      break;
    case AccessoryType::detailButton:
    case AccessoryType::detailDisclosureButton:
      appendWord(out, "(i)");
      break;
    case AccessoryType::none:
      break;
  }
  if (selected_) appendWord(out, "selected");
  if (editing_) appendWord(out, "editing");
  return out;
}

bool TableViewCell::showsInScreenText(const View& subview) const {
  // Other subviews, such as an accessory view, still appear in the tree below the cell's line.
  return &subview != backgroundView_.get() && &subview != selectedBackgroundView_.get();
}

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 28)), reuseIdentifier_(std::move(reuseIdentifier)), textLabel_(std::make_shared<Label>()) {
  contentView_ = std::make_shared<BuiltInPartsView>(std::vector<std::weak_ptr<View>>{textLabel_});
}

void TableViewHeaderFooterView::setBackgroundView(std::shared_ptr<View> view) {
  replaceSubview(*this, backgroundView_, std::move(view), true);
}

void TableViewHeaderFooterView::attachParts() {
  // As in the cell, the content view goes in front of a background view when there is one.
  if (contentView_->superview().get() != this) insertSubview(contentView_, backgroundView_ ? 1 : 0);
  if (textLabel_->superview() != contentView_) contentView_->insertSubview(textLabel_, 0);
}

void TableViewHeaderFooterView::layoutSubviews() {
  attachParts();
  contentView_->setFrame(bounds());
  if (backgroundView_) backgroundView_->setFrame(bounds());
  // Margins of 16 on both sides: 288 of 320 remain for the title.
  textLabel_->setFrame(Rect(16, 0, std::max(0.0, bounds().width() - 32), bounds().height()));
}

std::string TableViewHeaderFooterView::screenText() const { return labelText(textLabel_); }

bool TableViewHeaderFooterView::showsInScreenText(const View& subview) const {
  return &subview != backgroundView_.get();
}

}  // namespace platform::ui
