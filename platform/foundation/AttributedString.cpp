// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/AttributedString.h"

#include <algorithm>

namespace platform {

// Keeps styled text as a string plus sorted, adjoining runs of attributes. A change to a range
// first splits the runs at both ends, merges the new attributes into the runs between, then joins
// equal neighbours again. In a merge an unset optional or a style of 0 leaves the old value, so
// merging cannot clear an attribute.
void TextAttributes::merge(const TextAttributes& other) {
  if (other.font) font = other.font;
  if (other.foregroundColor) foregroundColor = other.foregroundColor;
  if (other.backgroundColor) backgroundColor = other.backgroundColor;
  if (other.underlineStyle) underlineStyle = other.underlineStyle;
  if (other.strikethroughStyle) strikethroughStyle = other.strikethroughStyle;
  if (other.link) link = other.link;
  if (other.alignment) alignment = other.alignment;
  if (other.lineSpacing) lineSpacing = other.lineSpacing;
}

AttributedString::AttributedString(std::string text, TextAttributes attributes) : text_(std::move(text)) {
  // Empty text gets no run, so its attributes are dropped.
  if (!text_.empty()) runs_.push_back(Run{0, text_.size(), std::move(attributes)});
}

std::size_t AttributedString::splitAt(std::size_t offset) {
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    if (run.location == offset) return i;
    if (offset > run.location && offset < run.location + run.length) {
      // Splitting a run {0, 10} at 4 leaves {0, 4} and adds {4, 6}. The old length is needed for
      // the tail, and `run` must not be used after the insert, which can move the elements.
      Run tail{offset, run.location + run.length - offset, run.attributes};
      run.length = offset - run.location;
      runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      return i + 1;
    }
  }
  return runs_.size();
}

// Adding lengths is enough because the runs are in order and without gaps.
void AttributedString::coalesce() {
  std::vector<Run> merged;
  for (auto& run : runs_) {
    if (!merged.empty() && merged.back().attributes == run.attributes)
      merged.back().length += run.length;
    else
      merged.push_back(std::move(run));
  }
  runs_ = std::move(merged);
}

void AttributedString::addAttributes(const TextAttributes& attributes, std::size_t location, std::size_t length) {
  if (location >= text_.size()) return;
  // Clipping the length before adding keeps the sum from overflowing: 10 bytes, location 7, length
  // 100 end at 10.
  std::size_t end = location + std::min(length, text_.size() - location);
  std::size_t first = splitAt(location);
  // Splitting at the later offset second keeps `first` valid.
  std::size_t last = splitAt(end);
  for (std::size_t i = first; i < last; ++i) runs_[i].attributes.merge(attributes);
  coalesce();
}

TextAttributes AttributedString::attributesAt(std::size_t offset) const {
  for (const auto& run : runs_) {
    if (offset >= run.location && offset < run.location + run.length) return run.attributes;
  }
  return {};
}

void AttributedString::append(const AttributedString& other) {
  // Taken before the text grows, as the appended runs shift by the old length.
  std::size_t base = text_.size();
  text_ += other.text_;
  for (Run run : other.runs_) {
    run.location += base;
    runs_.push_back(std::move(run));
  }
  coalesce();
}

}  // namespace platform
