// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/AttributedString.h"
#include "platform/ui/TextRange.h"
#include "platform/ui/View.h"

namespace platform::ui {

// Holds a text view's plain text, its optional styled text and its input settings, and passes
// editing events to a delegate. Setting text from code replaces the stored values without calling
// the delegate, whereas `replaceRange`, `enterText` and `pressReturn` go through the delegate's
// permission and change calls. The scroll position has no field of its own: it is the origin of
// the view's bounds. The delegate is held weakly, so its owner must keep it alive for the calls to
// arrive.
class TextView;

// The methods have default bodies, so a delegate overrides just what it needs. The defaults permit
// editing and changes, which is also how the view behaves with no delegate set.
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual void textViewDidEndEditing(TextView&) {}
  // Called before the text is touched, with the range already clipped to it; returning false
  // leaves the text as it was.
  virtual bool textViewShouldChangeTextInRange(TextView&, TextRange, const std::string&) { return true; }
  virtual void textViewDidChange(TextView&) {}
};

/// Multi-line text, editable or not. Typing asks the delegate and then reports the change.
class TextView : public View {
 public:
  using View::View;
  std::string kind() const override { return "TextView"; }

  const std::string& text() const { return text_; }
  // The styled text is dropped because it would no longer agree with the new plain text.
  void setText(std::string text) {
    text_ = std::move(text);
    attributedText_.reset();
  }
  const std::optional<AttributedString>& attributedText() const { return attributedText_; }
  // Plain text follows the styled text, so `text()` stays usable for measuring and editing;
  // passing nullopt empties both.
  void setAttributedText(std::optional<AttributedString> text) {
    attributedText_ = std::move(text);
    text_ = attributedText_ ? attributedText_->string() : std::string();
  }
  const Font& font() const { return font_; }
  void setFont(Font font) { font_ = std::move(font); }
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets insets) { contentInset_ = insets; }
  EdgeInsets textContainerInset() const { return textContainerInset_; }
  void setTextContainerInset(EdgeInsets insets) { textContainerInset_ = insets; }
  Point contentOffset() const { return bounds().origin; }
  /// The text laid out at the view's width (inside the container insets).
  Size contentSize() const;
  void setContentOffset(Point offset, bool animated = false) {
    (void)animated;
    // Passing the current size back changes the scroll origin alone, so scrolling asks for no new
    // layout.
    setBounds(Rect(offset, bounds().size));
  }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  bool enablesReturnKeyAutomatically() const { return enablesReturnKey_; }
  void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKey_ = enables; }
  AutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
  void setAutocapitalizationType(AutocapitalizationType type) { autocapitalization_ = type; }
  AutocorrectionType autocorrectionType() const { return autocorrection_; }
  void setAutocorrectionType(AutocorrectionType type) { autocorrection_ = type; }

  // Returns a shared pointer that keeps the delegate alive while the caller uses it, or null once
  // it has gone.
  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

  /// Replaces `range` as a keyboard would; "\n" is the return key. Returns whether the text changed.
  bool replaceRange(TextRange range, const std::string& replacement);

  bool canBecomeFirstResponder() const override;
  bool isTextInput() const override { return true; }
  std::string screenText() const override;
  // The field is found by its accessibility identifier, not by its text. The empty check comes
  // first because a match on an empty name would otherwise accept a view that has no identifier.
  bool matchesField(const TitleMatch& name) const override {
    return !accessibilityIdentifier().empty() && name.matches(accessibilityIdentifier());
  }
  bool enterText(const std::string& text) override;
  // A zero-length range at the end makes this an insertion: for "abc" it is {3, 0}. The delegate
  // can refuse it like other typing.
  bool pressReturn() override { return replaceRange({text_.size(), 0}, "\n"); }

 protected:
  void didBecomeFirstResponder() override {
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  }
  void didResignFirstResponder() override {
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
  }

 private:
  std::string text_;
  // When set, its string equals `text_`; a change to the plain text alone must reset it.
  std::optional<AttributedString> attributedText_;
  Font font_ = Font::systemFont(12);
  Color textColor_ = Color::black();
  bool editable_ = true;
  bool selectable_ = true;
  bool scrollEnabled_ = true;
  // Not part of `contentSize()`, which counts `textContainerInset_` alone.
  EdgeInsets contentInset_;
  EdgeInsets textContainerInset_{8, 0, 8, 0};
  ReturnKeyType returnKeyType_ = ReturnKeyType::default_;
  bool enablesReturnKey_ = false;
  AutocapitalizationType autocapitalization_ = AutocapitalizationType::sentences;
  AutocorrectionType autocorrection_ = AutocorrectionType::default_;
  std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace platform::ui
