// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform::ui {

class TableView;

/// A row of a table. Its own content goes into `contentView` (part of the cell once the table shows
/// it or it is laid out); the built-in `textLabel`,
/// `detailTextLabel` (all styles but the default one) and `imageView` show in the row's screen-text
/// line, after the row's position ("1.2" for section 1, row 2, both from 1).
class TableViewCell : public View {
 public:
  enum class Style { default_, value1, value2, subtitle };
  enum class AccessoryType { none, disclosureIndicator, detailDisclosureButton, checkmark, detailButton };
  enum class SelectionStyle { none, blue, gray, default_ };
  enum class EditingStyle { none, delete_, insert };

  explicit TableViewCell(Style style = Style::default_, std::string reuseIdentifier = {});
  std::string kind() const override { return "Cell"; }

  Style style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  /// Called when the table hands the cell out again from its reuse pool.
  virtual void prepareForReuse() {}

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
  /// nullptr in the default style.
  const std::shared_ptr<Label>& detailTextLabel() const { return detailTextLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  AccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(AccessoryType type) { accessoryType_ = type; }
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);
  SelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(SelectionStyle style) { selectionStyle_ = style; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view) { selectedBackgroundView_ = std::move(view); }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false) {
    (void)animated;
    selected_ = selected;
  }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false) {
    (void)animated;
    highlighted_ = highlighted;
  }
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated = false) {
    (void)animated;
    editing_ = editing;
  }

  void layoutSubviews() override;
  std::string screenText() const override;
  bool showsInScreenText(const View& subview) const override;

 private:
  friend class TableView;
  /// Puts the content view and the built-in parts in place (the table does so before showing it).
  void attachParts();
  Style style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  AccessoryType accessoryType_ = AccessoryType::none;
  std::shared_ptr<View> accessoryView_;
  SelectionStyle selectionStyle_ = SelectionStyle::default_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  // Set by the table while the cell is on screen: "section.row", from 1.
  std::string position_;
};

/// A section header or footer of a table, reused like cells. The table's own headers for section
/// titles are of this type too.
class TableViewHeaderFooterView : public View {
 public:
  explicit TableViewHeaderFooterView(std::string reuseIdentifier = {});
  /// "Header" or "Footer" while the table shows it.
  std::string kind() const override { return kind_; }

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  virtual void prepareForReuse() {}
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);

  void layoutSubviews() override;
  std::string screenText() const override;
  bool showsInScreenText(const View& subview) const override;

 private:
  friend class TableView;
  void attachParts();
  std::string reuseIdentifier_;
  std::string kind_ = "HeaderFooterView";
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<View> backgroundView_;
};

}  // namespace platform::ui
