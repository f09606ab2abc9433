// SPDX-License-Identifier: Apache-2.0
#include "app/config/Configuration.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "app/config/ColorHex.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"

namespace brenvold {
namespace {

// Loads the branding settings from a JSON file over built-in values and supplies the menu icon
// names. The constructor sets the built-in values and then calls readConfigurationFile, which
// parses the file and takes its "settings" object. The typed helpers turn a missing key or a wrong
// type into an empty optional, so each setting picks its own fallback: the current value, a fixed
// default or another setting. Settings that fall back on others are read after them. The icon
// getters consult the decoded custom icons on each call.
template <class Enum, std::size_t N>
std::optional<Enum> caseNamed(const std::pair<Enum, std::string_view> (&table)[N], std::string_view text) {
  for (const auto& [value, name] : table) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// The views point at string literals, so callers may keep them. A value without a table row yields
// "unknown".
template <class Enum, std::size_t N>
std::string_view nameOf(const std::pair<Enum, std::string_view> (&table)[N], Enum value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return "unknown";
}

constexpr std::pair<Theme, std::string_view> kThemes[] = {
    {Theme::light, "light"}, {Theme::dark, "dark"}, {Theme::unknown, "unknown"}};
constexpr std::pair<AppInventoryTileStyle, std::string_view> kTileStyles[] = {
    {AppInventoryTileStyle::rounded, "rounded"},
    {AppInventoryTileStyle::angular, "angular"},
    {AppInventoryTileStyle::unknown, "unknown"}};

// The pointer refers into `settings` and is valid only while that JSON value lives unchanged.
const nlohmann::json* member(const nlohmann::json& settings, const char* key) {
  auto it = settings.find(key);
  return it == settings.end() ? nullptr : &*it;
}

// The type is tested first because get would throw on a mismatch; a JSON null therefore counts as
// absent.
std::optional<std::string> stringValue(const nlohmann::json& settings, const char* key) {
  const auto* value = member(settings, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<bool> boolValue(const nlohmann::json& settings, const char* key) {
  const auto* value = member(settings, key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<platform::Color> colorValue(const nlohmann::json& settings, const char* key) {
  auto text = stringValue(settings, key);
  return text ? colorWithRGBHexString(*text) : std::nullopt;
}

/// A JSON number that converts exactly to a double.
std::optional<double> exactDouble(const nlohmann::json& value) {
  if (value.is_number_float()) return value.get<double>();
  // Unsigned goes first because is_number_integer is also true for unsigned values, which may not
  // fit in an int64_t.
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    auto d = static_cast<double>(n);
    // The bound is 2^64: the largest uint64_t rounds up to it, and casting that back would be
    // undefined. The round trip then catches lost digits: 9007199254740993 becomes
    // 9007199254740992 as a double, so it is refused.
    if (d < 18446744073709551616.0 && static_cast<std::uint64_t>(d) == n) return d;
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    auto d = static_cast<double>(n);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<std::int64_t>(d) == n) return d;
  }
  return std::nullopt;
}

}  // namespace

std::string_view textOf(Theme theme) { return nameOf(kThemes, theme); }
std::string_view textOf(AppInventoryTileStyle style) { return nameOf(kTileStyles, style); }

Configuration::Resources Configuration::Resources::main() {
  return Resources{platform::Bundle::main().pathForResource("configuration", "json"),
                   [](const std::string& name) { return platform::ui::Image::named(name) != nullptr; }};
}

// The file is read last, once the colours and the in-class defaults are in place, because keys it
// lacks may keep them. The built-in navigation bar item and selected colours equal the title and
// tint colours, matching the fallbacks used when a file is applied.
Configuration::Configuration(Resources resources)
    : resources_(std::move(resources)),
      titleColor_(Color::whiteColor()),
      tintColor_(colorWithRGBHex(0x95B507)),
      secondaryTintColor_(colorWithRGBHex(0x45A4FF)),
      navBarColor_(colorWithRGBHex(0x3C3C3C)),
      navBarItemColor_(Color::whiteColor()),
      navBarSelectedColor_(colorWithRGBHex(0x95B507)) {
  readConfigurationFile();
}

void Configuration::readConfigurationFile() {
  // This and the other early returns come before the first assignment, so a file that can't be
  // used changes no setting, and the footer stays absent on a first load.
  if (!resources_.configurationFile) return;
  std::ifstream file(*resources_.configurationFile, std::ios::binary);
  if (!file) return;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return;
  // With exceptions turned off, malformed text gives a discarded value instead of throwing.
  auto root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return;

  static const nlohmann::json kEmpty = nlohmann::json::object();
  const nlohmann::json* found = member(root, "settings");
  // A missing "settings" object acts as an empty one, so the defaults below still apply. Both
  // choices are lvalues, so the reference binds without a copy; `root` and the static object
  // outlive its use.
  const nlohmann::json& settings = found && found->is_object() ? *found : kEmpty;

  startFooter_ = stringValue(settings, "start_footer").value_or(std::string(kDefaultFooter));
  if (auto color = colorValue(settings, "title_color")) titleColor_ = *color;
  if (auto color = colorValue(settings, "tint_color")) tintColor_ = *color;
  if (auto color = colorValue(settings, "secondaryTintColor")) secondaryTintColor_ = *color;
  if (auto color = colorValue(settings, "navBarColor")) navBarColor_ = *color;
  // Falls back on the title colour just settled above, not on the previous item colour, so this
  // must follow title_color; the next line depends on tint_color likewise.
  navBarItemColor_ = colorValue(settings, "navBarItemColor").value_or(titleColor_);
  navBarSelectedColor_ = colorValue(settings, "navBarSelectedColor").value_or(tintColor_);
  if (const auto* timeout = member(settings, "connection_timeout")) {
    // A negative number such as -5 gives 60.0, while a value that isn't an exact number keeps the
    // current time-out. Zero is accepted.
    if (auto seconds = exactDouble(*timeout)) connectionTimeout_ = *seconds >= 0 ? *seconds : 60.0;
  }
  if (auto text = stringValue(settings, "theme")) theme_ = caseNamed(kThemes, *text).value_or(theme_);
  auto loginTheme = stringValue(settings, "loginTheme");
  // Needs theme_ settled first: with "theme" set to "light" and no recognised "loginTheme", the
  // login theme is light too.
  loginTheme_ = loginTheme ? caseNamed(kThemes, *loginTheme).value_or(theme_) : theme_;
  // Unlike the logos, a missing or non-string key clears the address on a repeated read.
  url_ = stringValue(settings, "url");
  urlDisplay_ = boolValue(settings, "url_display").value_or(true);
  auto image = [this](const std::string& name) -> std::optional<Image> {
    if (resources_.hasImageNamed && resources_.hasImageNamed(name)) return name;
    return std::nullopt;
  };
  // A name without a matching image clears the logo; only a missing or non-string key keeps the
  // current one.
  if (auto name = stringValue(settings, "login_logo")) loginLogo_ = image(*name);
  if (auto name = stringValue(settings, "menu_logo")) menuLogo_ = image(*name);
  if (const auto* sso = member(settings, "singleSignOn"); sso && sso->is_object()) {
    // A failed decode keeps the current sign-on settings and reports nothing, whereas custom icons
    // print the reason.
    if (auto decoded = SingleSignOnConfiguration::decode(*sso)) singleSignOn_ = decoded;
  }
  if (const auto* icons = member(settings, "customIcons"); icons && icons->is_object()) {
    std::string error;
    if (auto decoded = CustomIcons::decode(*icons, &error)) {
      customIcons_ = decoded;
    } else {
      std::cout << "customIcons could not be decoded: " << error << std::endl;
    }
  }
  webLinkAddToHomeScreenAsDefault_ = boolValue(settings, "webLinkAddToHomeScreenAsDefault").value_or(false);
  if (auto text = stringValue(settings, "appInventoryTileStyle")) {
    appInventoryTileStyle_ = caseNamed(kTileStyles, *text).value_or(appInventoryTileStyle_);
  }
}

// The null test matters because setCustomIcons accepts a null pointer. An icon name that is
// present but empty still replaces the built-in one.
#define BRENVOLD_ICON(property, field, builtIn)                                               \
  std::string Configuration::property() const {                                               \
    return customIcons_ && customIcons_->field ? *customIcons_->field : std::string(builtIn); \
  }
BRENVOLD_ICON(iconMenuEducation, menuEducation, "ic_education")
BRENVOLD_ICON(iconMenuApps, menuApps, "ic_menu_store")
BRENVOLD_ICON(iconMenuUpdates, menuUpdates, "ic_menu_update")
BRENVOLD_ICON(iconMenuRequest, menuRequest, "ic_menu_search")
BRENVOLD_ICON(iconMenuCompliance, menuCompliance, "ic_menu_compliance")
BRENVOLD_ICON(iconMenuLogout, menuLogout, "ic_menu_logout")
BRENVOLD_ICON(iconMenuSharedDevice, menuSharedDevice, "ic_introduction")
BRENVOLD_ICON(iconMenuFiles, menuFiles, "ic_server")
BRENVOLD_ICON(iconMenuFaq, menuFaq, "ic_menu_faq")
BRENVOLD_ICON(iconMenuContact, menuContact, "ic_menu_support")
BRENVOLD_ICON(iconMenuImprint, menuImprint, "ic_menu_info")
#undef BRENVOLD_ICON

}  // namespace brenvold
