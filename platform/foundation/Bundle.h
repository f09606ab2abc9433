// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

/// The application's resources folder: its info dictionary ("Info.json"), resource files and
/// string tables ("<language>.lproj/<table>.strings").
///
/// `Bundle::main()` reads the folder given by the environment variable BRENVOLD_RESOURCES, else the
/// build's BRENVOLD_RESOURCES_DIR, else "<folder of the executable>/../resources". Tests build a
/// Bundle on a folder of their own or replace the main one. String tables are read on first use
/// and kept. Thread-safe.
class Bundle {
 public:
  using StringTable = std::map<std::string, std::string, std::less<>>;

  explicit Bundle(std::filesystem::path resourcesDirectory);

  static Bundle& main();
  /// Replaces the main bundle (nullptr: back to the default folder).
  static void setMainForTesting(std::shared_ptr<Bundle> bundle);
  static std::filesystem::path defaultResourcesDirectory();

  const std::filesystem::path& resourcePath() const { return resourcePath_; }
  /// The program file: the one set for this bundle, else the running process's.
  std::filesystem::path executablePath() const;
  void setExecutablePath(std::filesystem::path path);

  /// The contents of "Info.json"; an empty object when it is missing or unreadable.
  const nlohmann::json& infoDictionary() const { return info_; }
  /// The "InfoPlist" string table of the first localization that has one; empty when none has.
  StringTable localizedInfoDictionary() const;
  /// A text of the localized info dictionary, else of the info dictionary.
  std::optional<std::string> objectForInfoDictionaryKey(std::string_view key) const;

  std::optional<std::string> bundleIdentifier() const;
  /// "CFBundleShortVersionString", e.g. "1.0".
  std::optional<std::string> shortVersion() const;
  /// "CFBundleVersion", e.g. "1".
  std::optional<std::string> buildVersion() const;
  /// "CFBundleDisplayName", else "CFBundleName".
  std::optional<std::string> displayName() const;
  /// "CFBundleDevelopmentRegion", else "en".
  std::string developmentRegion() const;

  /// The languages tried before the development region, most wanted first.
  void setPreferredLocalizations(std::vector<std::string> languages);

  /// The file or folder "<name>.<type>" (just "<name>" when `type` is empty) in `subdirectory` of
  /// the resources, or nothing when it does not exist or the name would leave the folder.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type,
                                                       std::string_view subdirectory = {}) const;

  /// `key` translated by `table` of the preferred localizations, then of the development region.
  /// When no table has it: `defaultValue` when given, else the key itself.
  std::string localizedString(std::string_view key, std::string_view table = "Localizable",
                              std::optional<std::string_view> defaultValue = std::nullopt) const;
  /// `key` in one language's table only.
  std::optional<std::string> localizedStringInLanguage(std::string_view key, std::string_view language,
                                                       std::string_view table = "Localizable") const;

  /// Reads a strings file ("key" = "value"; with /* */ and // comments and the escapes \" \\ \n
  /// \t \r \uXXXX). Malformed entries are skipped; the rest is kept.
  static StringTable parseStrings(std::string_view text);

 private:
  using TableChain = std::vector<const StringTable*>;

  const StringTable& table(std::string_view language, std::string_view name) const;
  const StringTable& tableLocked(std::string_view language, std::string_view name) const;
  /// The tables of `name` in lookup order.
  const TableChain& chainLocked(std::string_view name) const;
  std::vector<std::string> lookupLanguagesLocked() const;

  std::filesystem::path resourcePath_;
  std::optional<std::filesystem::path> executablePath_;
  nlohmann::json info_;
  mutable std::mutex mutex_;
  std::vector<std::string> preferred_;
  mutable std::map<std::string, StringTable, std::less<>> tables_;  // "<language>/<table>"
  mutable std::map<std::string, TableChain, std::less<>> chains_;   // by table name; dropped when the languages change
};

/// Fills a localized format with argument texts. "%@" takes the next argument, "%2$@" the second;
/// the integer forms %d, %i, %u (with l, ll or q) take an argument text the same way. "%%" is "%".
/// An argument is never read as a format; a missing argument leaves its place empty; extra
/// arguments are ignored; any other "%" sequence stays as written.
std::string formatLocalized(std::string_view format, const std::vector<std::string>& args);

}  // namespace platform
