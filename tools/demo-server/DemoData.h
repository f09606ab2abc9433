// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

/// The organisation's state, loaded from a data folder. Every record is kept in the form it has
/// on the wire; server-only members (passwords, device passwords, pending terms, icon files) sit
/// next to the record, never inside it.
///
/// The folder holds one JSON file per collection (see tools/demo-server/README.md). Text values
/// beginning with "{server}" are links; `resolveLinks` puts the server's base URL in their place.
class DemoData {
 public:
  /// The collections read from `<folder>/<name>.json`. Missing files give empty collections.
  static constexpr const char* kArrayCollections[] = {"users",       "groups",          "devices",
                                                      "apps",        "categories",      "resources",
                                                      "systemApps",  "autoDeployments", "filesConfigurations",
                                                      "courses",     "lessons",         "lessonTemplates",
                                                      "invitations", "pushDevices"};
  static constexpr const char* kObjectCollections[] = {"organization", "settings", "vpp", "compliance"};

  /// Loads the folder; an error text names the file that is missing or not valid JSON.
  static DemoData load(const std::filesystem::path& folder, std::string* error);

  /// Adds generated native apps until the catalogue holds `total` apps (for large-catalogue runs).
  void generateApps(std::size_t total);

  /// Replaces the "{server}" prefix of every text value with `baseUrl`.
  void resolveLinks(const std::string& baseUrl);
  /// Puts the share addresses in place of the paths "{webdavShare}" and "{smbShare}" of the file-share
  /// configurations; a `smbAccount` "USER:PASSWORD" replaces the SMB share's user name and password.
  void resolveFileShares(const std::string& webdavShare, const std::string& smbShare,
                         const std::string& smbAccount = {});

  Json& operator[](const std::string& name) { return state_[name]; }
  const Json& operator[](const std::string& name) const { return state_.at(name); }

  const std::filesystem::path& folder() const { return folder_; }

  /// The element of an array collection whose text at the JSON pointer (default "/uuid") equals `uuid`.
  Json* find(const std::string& collection, const std::string& uuid, const std::string& pointer = "/uuid");
  const Json* find(const std::string& collection, const std::string& uuid, const std::string& pointer = "/uuid") const;

  /// Raised by the server after everything that may change the state: every request other than
  /// GET or HEAD (GET routes leave the state as it is, bookkeeping of sessions and device keys
  /// aside), every inspection and every start. Answers built from the state may be kept while it
  /// stays the same.
  std::uint64_t revision() const { return revision_; }
  void changed() {
    ++revision_;
    ++catalogRevision_;
  }
  /// Like `revision`, but not raised by changes that no catalogue answer shows: signing in and out
  /// (sessions, a shared device's user, the user's accepted terms, the organisation a login named)
  /// and push registrations. The program makes both before it asks for the app list.
  std::uint64_t catalogRevision() const { return catalogRevision_; }
  void changedBesideCatalog() { ++revision_; }

 private:
  std::filesystem::path folder_;
  Json state_ = Json::object();
  std::uint64_t revision_ = 0;
  std::uint64_t catalogRevision_ = 0;
};

}  // namespace demo
