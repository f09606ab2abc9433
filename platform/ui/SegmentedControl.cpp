// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenText.h"

namespace platform::ui {

// Holds a row of segments plus the index of the selected one, and routes a user's choice through
// one path. Title-based calls first turn the title into an index with segmentTitled; tapTitle then
// passes it to chooseSegment, the only method here that sends value-changed. Changes to the row
// adjust selected_ silently. Per-segment setters ignore an index outside the row.
SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) {
  for (const auto& title : titles) segments_.push_back({title, nullptr, true});
}

void SegmentedControl::insertSegment(std::string title, int index, bool animated) {
  (void)animated;
  // Clamping makes any index usable: with 3 segments, 7 appends at 3 and -2 inserts at 0.
  index = std::clamp(index, 0, numberOfSegments());
  segments_.insert(segments_.begin() + index, Segment{std::move(title), nullptr, true});
  // Keeps the same segment selected after the shift: with selected_ at 1, inserting at 1 moves it
  // to 2, while inserting at 2 leaves it. noSegment is below every clamped index, so it stays.
  if (selected_ >= index) ++selected_;
}

void SegmentedControl::removeAllSegments() {
  segments_.clear();
  selected_ = noSegment;
}

void SegmentedControl::setTitle(std::optional<std::string> title, int segment) {
  if (valid(segment)) segments_[static_cast<std::size_t>(segment)].title = std::move(title);
}

std::optional<std::string> SegmentedControl::titleForSegment(int segment) const {
  return valid(segment) ? segments_[static_cast<std::size_t>(segment)].title : std::nullopt;
}

void SegmentedControl::setImage(ImagePtr image, int segment) {
  if (valid(segment)) segments_[static_cast<std::size_t>(segment)].image = std::move(image);
}

void SegmentedControl::setEnabled(bool enabled, int segment) {
  if (valid(segment)) segments_[static_cast<std::size_t>(segment)].enabled = enabled;
}

bool SegmentedControl::isEnabledForSegment(int segment) const {
  return valid(segment) && segments_[static_cast<std::size_t>(segment)].enabled;
}

bool SegmentedControl::chooseSegment(int segment) {
  // isEnabledForSegment is false for an index outside the row, so selected_ can only receive a
  // valid one here.
  if (!isReachable() || !isEnabledForSegment(segment)) return false;
  selected_ = segment;
  // Sent after selected_ is stored, so handlers read the new choice; choosing the segment already
  // selected sends it too.
  sendActions(ControlEvent::valueChanged);
  return true;
}

std::string SegmentedControl::screenText() const {
  std::string out = "[";
  for (int i = 0; i < numberOfSegments(); ++i) {
    const auto& segment = segments_[static_cast<std::size_t>(i)];
    std::string title = segment.title ? *segment.title : ImageView::describe(segment.image);
    if (i > 0) out += "|";
    // Titles A, B and C with index 1 selected give "[A|*B*|C]", followed by the state text.
    out += i == selected_ ? "*" + title + "*" : title;
  }
  return out + "]" + stateText();
}

std::optional<int> SegmentedControl::segmentTitled(const TitleMatch& title) const {
  for (int i = 0; i < numberOfSegments(); ++i) {
    // The first match wins, so a later segment with the same title can't be reached by title.
    // Segments without a title are passed over.
    if (const auto& shown = segments_[static_cast<std::size_t>(i)].title; shown && title.matches(*shown)) return i;
  }
  return std::nullopt;
}

bool SegmentedControl::matchesTitle(const TitleMatch& title) const { return segmentTitled(title).has_value(); }

bool SegmentedControl::isEnabledForTitle(const TitleMatch& title) const {
  const auto segment = segmentTitled(title);
  // When no segment matches, the answer is the control's own state, whereas tapTitle returns false
  // in that case.
  return isEnabled() && (!segment || isEnabledForSegment(*segment));
}

bool SegmentedControl::tapTitle(const TitleMatch& title) {
  const auto segment = segmentTitled(title);
  return segment && chooseSegment(*segment);
}

}  // namespace platform::ui
