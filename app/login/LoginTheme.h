// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace platform::ui {
class Button;
class Label;
class TextField;
}  // namespace platform::ui

namespace brenvold {

class Configuration;

/// The light or dark styling of the login screen's controls.
class LoginTheme {
 public:
  explicit LoginTheme(bool isLightTheme) : isLightTheme_(isLightTheme) {}
  bool isLightTheme() const { return isLightTheme_; }

  void styleTextField(platform::ui::TextField& textField) const;
  void styleErrorLabel(platform::ui::Label& label) const;
  void styleBackButton(platform::ui::Button& button) const;
  /// The same in both themes: the configuration's tint (a default green without configuration).
  static void styleSubmitButton(platform::ui::Button& button, const Configuration* configuration);

 private:
  bool isLightTheme_;
};

}  // namespace brenvold
