// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/AttributedString.h"
#include "platform/foundation/Font.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextRange.h"

namespace platform::ui {

class TextField;

/// Every answer defaults to yes; every notice to nothing.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  virtual bool textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

/// A one-line text input. Typing (`enterText`, `insertText`) asks the delegate, changes the text and
/// sends editing-changed; becoming and resigning first responder send the editing events.
class TextField : public Control {
 public:
  using Control::Control;
  std::string kind() const override { return "TextField"; }

  const std::string& text() const { return text_; }
  /// Sets the text as code does: no delegate question, no event.
  void setText(std::string text) { text_ = std::move(text); }
  const std::optional<std::string>& placeholder() const { return placeholder_; }
  void setPlaceholder(std::optional<std::string> placeholder) { placeholder_ = std::move(placeholder); }
  const Font& font() const { return font_; }
  void setFont(Font font) { font_ = std::move(font); }
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  TextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(TextAlignment alignment) { textAlignment_ = alignment; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure) { secure_ = secure; }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  /// "URL", "username", "password" …; empty when unset.
  const std::string& textContentType() const { return textContentType_; }
  void setTextContentType(std::string type) { textContentType_ = std::move(type); }
  AutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
  void setAutocapitalizationType(AutocapitalizationType type) { autocapitalization_ = type; }
  AutocorrectionType autocorrectionType() const { return autocorrection_; }
  void setAutocorrectionType(AutocorrectionType type) { autocorrection_ = type; }
  bool enablesReturnKeyAutomatically() const { return enablesReturnKey_; }
  void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKey_ = enables; }
  bool isEditing() const { return editing_; }

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

  /// Replaces `range` with `replacement` as a keyboard would: asks the delegate, then changes the
  /// text and sends editing-changed. Returns whether the text changed.
  bool replaceRange(TextRange range, const std::string& replacement);
  bool insertText(const std::string& text) { return replaceRange({text_.size(), 0}, text); }

  bool canBecomeFirstResponder() const override;
  bool isTextInput() const override { return true; }

  std::string screenText() const override;
  bool matchesField(const TitleMatch& name) const override;
  /// Focuses the field and replaces its whole text.
  bool enterText(const std::string& text) override;
  /// The return key: asks `textFieldShouldReturn`, then sends editing-did-end-on-exit when it agrees.
  bool pressReturn() override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;
  bool shouldResignFirstResponder() override;

 private:
  std::string text_;
  std::optional<std::string> placeholder_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  TextAlignment textAlignment_ = TextAlignment::natural;
  bool secure_ = false;
  KeyboardType keyboardType_ = KeyboardType::default_;
  ReturnKeyType returnKeyType_ = ReturnKeyType::default_;
  std::string textContentType_;
  AutocapitalizationType autocapitalization_ = AutocapitalizationType::sentences;
  AutocorrectionType autocorrection_ = AutocorrectionType::default_;
  bool enablesReturnKey_ = false;
  bool editing_ = false;
  std::weak_ptr<TextFieldDelegate> delegate_;
};

/// The screen-text form of a text input's content: secure text as one bullet per character.
std::string textInputScreenText(const std::string& text, const std::optional<std::string>& placeholder, bool secure);

}  // namespace platform::ui
