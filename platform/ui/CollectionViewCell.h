// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

/// A view a collection view hands out and takes back for reuse: supplementary views (section
/// headers and footers) and, as `CollectionViewCell`, the items.
class CollectionReusableView : public View {
 public:
  using View::View;
  std::string kind() const override { return "ReusableView"; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  /// Called when the collection view hands the view out again from its reuse pool.
  virtual void prepareForReuse() {}

 private:
  friend class CollectionView;
  std::string reuseIdentifier_;
};

/// An item of a collection view. Its content goes into `contentView`, which becomes part of the
/// cell when the collection view shows it. The screen-text line shows the item's position
/// ("1.3" for section 1, item 3, both from 1) and whether it is selected.
class CollectionViewCell : public CollectionReusableView {
 public:
  explicit CollectionViewCell(Rect frame = Rect(0, 0, 50, 50));
  std::string kind() const override { return "Cell"; }

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view) { selectedBackgroundView_ = std::move(view); }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  void layoutSubviews() override;
  std::string screenText() const override;
  bool showsInScreenText(const View& subview) const override { return &subview != backgroundView_.get(); }

 private:
  friend class CollectionView;
  void attachContentView();
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
  std::string position_;
};

}  // namespace platform::ui
