// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace platform::ui {

/// A row of segments, one selected (or none: -1). A user's choice sends value-changed.
class SegmentedControl : public Control {
 public:
  // Negative, so it fails valid() and can't be mistaken for a position in the row.
  static constexpr int noSegment = -1;

  SegmentedControl() = default;
  explicit SegmentedControl(const std::vector<std::string>& titles);
  std::string kind() const override { return "SegmentedControl"; }

  int numberOfSegments() const { return static_cast<int>(segments_.size()); }
  void insertSegment(std::string title, int index, bool animated = false);
  void removeAllSegments();
  void setTitle(std::optional<std::string> title, int segment);
  std::optional<std::string> titleForSegment(int segment) const;
  void setImage(ImagePtr image, int segment);
  // Declaring this overload hides the setEnabled inherited from Control, which is why the
  // using-declaration below brings that one back.
  void setEnabled(bool enabled, int segment);
  bool isEnabledForSegment(int segment) const;
  using Control::setEnabled;

  int selectedSegmentIndex() const { return selected_; }
  /// Out-of-range values select nothing.
  void setSelectedSegmentIndex(int index) { selected_ = index >= 0 && index < numberOfSegments() ? index : noSegment; }
  const std::optional<Color>& selectedSegmentTintColor() const { return selectedTint_; }
  void setSelectedSegmentTintColor(std::optional<Color> color) { selectedTint_ = color; }

  /// A user's choice of `segment`: ignored when it or the control is disabled.
  bool chooseSegment(int segment);

  std::string screenText() const override;
  bool matchesTitle(const TitleMatch& title) const override;
  // A plain tap names no segment, so it is declined; tapTitle and selectIndex carry the choice.
  bool tap() override { return false; }
  bool tapTitle(const TitleMatch& title) override;
  bool isEnabledForTitle(const TitleMatch& title) const override;
  // Callers count from 1: selectIndex(1) chooses segment 0, and selectIndex(0) becomes -1, which
  // chooseSegment rejects.
  bool selectIndex(int index) override { return chooseSegment(index - 1); }

 private:
  struct Segment {
    // When unset, screenText describes the image instead and title lookups skip the segment.
    std::optional<std::string> title;
    ImagePtr image;
    bool enabled = true;
  };
  // Must pass before an index is cast to std::size_t, since a negative value would turn into a
  // huge one.
  bool valid(int segment) const { return segment >= 0 && segment < numberOfSegments(); }
  /// The segment that answers to `title`.
  std::optional<int> segmentTitled(const TitleMatch& title) const;
  std::vector<Segment> segments_;
  // Either noSegment or an index into segments_, so code that adds or removes segments has to
  // update it too.
  int selected_ = noSegment;
  std::optional<Color> selectedTint_;
};

}  // namespace platform::ui
