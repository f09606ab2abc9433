// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/config/CustomIcons.h"
#include "app/config/SingleSignOnConfiguration.h"
#include "platform/foundation/Color.h"

namespace brenvold {

enum class Theme { light, dark, unknown };
std::string_view textOf(Theme theme);

enum class AppInventoryTileStyle { rounded, angular, unknown };
std::string_view textOf(AppInventoryTileStyle style);

/// The branding configuration the application ships ("configuration.json" among its resources):
/// colours, themes, logos, footer, preset server address, time-out, single sign-on and icon names.
/// Loading is forgiving: every key is optional, a key of the wrong type is ignored, and a missing or
/// unreadable file leaves the built-in values. Built and read on the main thread.
class Configuration {
 public:
  using Color = platform::Color;
  /// An image of the application's assets, by name.
  using Image = std::string;

  /// Where the configuration file and the named images are looked up.
  struct Resources {
    std::optional<std::filesystem::path> configurationFile;
    /// Whether the assets hold an image of that name.
    std::function<bool(const std::string&)> hasImageNamed;

    /// The main bundle's "configuration.json" and its named images (`platform::ui::Image::named`).
    static Resources main();
  };

  /// The footer used when the file is found but gives no "start_footer".
  static constexpr std::string_view kDefaultFooter = "Powered by Brenvold";

  explicit Configuration(Resources resources = Resources::main());

  /// Applies the file key by key over the current values; may run again.
  void readConfigurationFile();

  const std::optional<std::string>& startFooter() const { return startFooter_; }
  void setStartFooter(std::optional<std::string> value) { startFooter_ = std::move(value); }
  const Color& titleColor() const { return titleColor_; }
  void setTitleColor(Color value) { titleColor_ = value; }
  const Color& tintColor() const { return tintColor_; }
  void setTintColor(Color value) { tintColor_ = value; }
  const Color& secondaryTintColor() const { return secondaryTintColor_; }
  void setSecondaryTintColor(Color value) { secondaryTintColor_ = value; }
  const Color& navBarColor() const { return navBarColor_; }
  void setNavBarColor(Color value) { navBarColor_ = value; }
  const Color& navBarItemColor() const { return navBarItemColor_; }
  void setNavBarItemColor(Color value) { navBarItemColor_ = value; }
  const Color& navBarSelectedColor() const { return navBarSelectedColor_; }
  void setNavBarSelectedColor(Color value) { navBarSelectedColor_ = value; }
  double connectionTimeout() const { return connectionTimeout_; }
  void setConnectionTimeout(double value) { connectionTimeout_ = value; }
  Theme theme() const { return theme_; }
  void setTheme(Theme value) { theme_ = value; }
  Theme loginTheme() const { return loginTheme_; }
  void setLoginTheme(Theme value) { loginTheme_ = value; }
  const std::optional<std::string>& url() const { return url_; }
  void setUrl(std::optional<std::string> value) { url_ = std::move(value); }
  bool urlDisplay() const { return urlDisplay_; }
  void setUrlDisplay(bool value) { urlDisplay_ = value; }
  const std::optional<Image>& loginLogo() const { return loginLogo_; }
  void setLoginLogo(std::optional<Image> value) { loginLogo_ = std::move(value); }
  const std::optional<Image>& menuLogo() const { return menuLogo_; }
  void setMenuLogo(std::optional<Image> value) { menuLogo_ = std::move(value); }
  const std::shared_ptr<SingleSignOnConfiguration>& singleSignOn() const { return singleSignOn_; }
  void setSingleSignOn(std::shared_ptr<SingleSignOnConfiguration> value) { singleSignOn_ = std::move(value); }
  const std::shared_ptr<CustomIcons>& customIcons() const { return customIcons_; }
  void setCustomIcons(std::shared_ptr<CustomIcons> value) { customIcons_ = std::move(value); }
  bool webLinkAddToHomeScreenAsDefault() const { return webLinkAddToHomeScreenAsDefault_; }
  void setWebLinkAddToHomeScreenAsDefault(bool value) { webLinkAddToHomeScreenAsDefault_ = value; }
  AppInventoryTileStyle appInventoryTileStyle() const { return appInventoryTileStyle_; }
  void setAppInventoryTileStyle(AppInventoryTileStyle value) { appInventoryTileStyle_ = value; }

  std::string iconMenuEducation() const;
  std::string iconMenuApps() const;
  std::string iconMenuUpdates() const;
  std::string iconMenuRequest() const;
  std::string iconMenuCompliance() const;
  std::string iconMenuLogout() const;
  std::string iconMenuSharedDevice() const;
  std::string iconMenuFiles() const;
  std::string iconMenuFaq() const;
  std::string iconMenuContact() const;
  std::string iconMenuImprint() const;

  bool useSingleSignOn() const { return singleSignOn_ && singleSignOn_->type.has_value(); }
  bool useWebEAM() const { return singleSignOn_ && singleSignOn_->type == SingleSignOnType::webEAM; }
  bool useOpenIDConnectOrSaml2() const {
    return singleSignOn_ &&
           (singleSignOn_->type == SingleSignOnType::openIDConnect || singleSignOn_->type == SingleSignOnType::saml2);
  }
  bool singleSignOnAutoLogin() const { return singleSignOn_ && singleSignOn_->autoLogin.value_or(false); }
  bool canSavePassword() const { return !singleSignOn_ || !singleSignOn_->type; }
  bool isLightTheme() const { return theme_ == Theme::light; }
  bool isLoginLightTheme() const { return loginTheme_ == Theme::light; }

 private:
  Resources resources_;
  std::optional<std::string> startFooter_;
  Color titleColor_;
  Color tintColor_;
  Color secondaryTintColor_;
  Color navBarColor_;
  Color navBarItemColor_;
  Color navBarSelectedColor_;
  double connectionTimeout_ = 60.0;
  Theme theme_ = Theme::dark;
  Theme loginTheme_ = Theme::dark;
  std::optional<std::string> url_;
  bool urlDisplay_ = true;
  std::optional<Image> loginLogo_;
  std::optional<Image> menuLogo_;
  std::shared_ptr<SingleSignOnConfiguration> singleSignOn_;
  std::shared_ptr<CustomIcons> customIcons_ = std::make_shared<CustomIcons>();
  bool webLinkAddToHomeScreenAsDefault_ = false;
  AppInventoryTileStyle appInventoryTileStyle_ = AppInventoryTileStyle::rounded;
};

}  // namespace brenvold
