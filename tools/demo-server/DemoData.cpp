// SPDX-License-Identifier: Apache-2.0
#include "tools/demo-server/DemoData.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace demo {

namespace {

// Loads a folder of JSON collections into one in-memory object keyed by collection name, then
// edits and searches that object in place. load reads file after file and ends at the first bad
// one, so the error text is what tells a full load from a partial one. The reader keeps two
// failures apart: a file that cannot be opened gives nullopt and counts as an empty collection,
// while one that does not parse gives a discarded value and ends the load. The later steps share
// the same state, and find hands out pointers into it.
std::optional<Json> readJsonFile(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  Json json = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    if (error) *error = path.string() + " is not valid JSON";
    return Json(Json::value_t::discarded);
  }
  return json;
}

void replaceServerPrefix(Json& value, const std::string& baseUrl) {
  static const std::string prefix = "{server}";
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    if (text.rfind(prefix, 0) == 0) text = baseUrl + text.substr(prefix.size());
  } else if (value.is_structured()) {
    for (auto& element : value) replaceServerPrefix(element, baseUrl);
  }
}

std::string generatedUuid(const char* kind, std::size_t n) {
  // An eight-character kind gives 8 + 16 + 12 = 36 characters and the terminator, which fits in
  // 40. Kind "a0000000" and n = 7 give a0000000-0000-4000-8000-000000000007.
  char text[40];
  std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012zu", kind, n);
  return text;
}

}  // namespace

DemoData DemoData::load(const std::filesystem::path& folder, std::string* error) {
  DemoData data;
  data.folder_ = folder;
  if (!std::filesystem::is_directory(folder)) {
    if (error) *error = folder.string() + " is not a folder";
    return data;
  }
  for (const char* name : kArrayCollections) {
    auto json = readJsonFile(folder / (std::string(name) + ".json"), error);
    // readJsonFile has filled the error text already; the collections after this one stay absent
    // from the state.
    if (json && json->is_discarded()) return data;
    if (json && !json->is_array()) {
      if (error) *error = std::string(name) + ".json must hold an array";
      return data;
    }
    // A missing file and a file holding null both become an empty array.
    data.state_[name] = json && !json->is_null() ? *json : Json::array();
  }
  for (const char* name : kObjectCollections) {
    auto json = readJsonFile(folder / (std::string(name) + ".json"), error);
    if (json && json->is_discarded()) return data;
    if (json && !json->is_object()) {
      if (error) *error = std::string(name) + ".json must hold an object";
      return data;
    }
    // A file holding null was refused above, so here just a missing file gives the empty object.
    data.state_[name] = json ? *json : Json::object();
  }
  return data;
}

void DemoData::generateApps(std::size_t total) {
  Json& apps = state_["apps"];
  const std::string organizationUuid = state_["organization"]["organization"].value("uuid", "");
  // Counting starts at the present size: with 3 apps loaded and a total of 5, apps 3 and 4 are
  // added, and a total of 3 or less adds none.
  for (std::size_t n = apps.size(); n < total; ++n) {
    const std::string name = "Generated App " + std::to_string(n);
    Json version = {{"uuid", generatedUuid("b0000000", n)},
                    {"releaseStatus", "RELEASE"},
                    {"versionCode", 1},
                    {"versionName", "1.0"},
                    {"name", {{"de_DE", name}, {"en_US", name}}},
                    {"descriptions", {{"de_DE", "Erzeugte App"}, {"en_US", "Generated app"}}},
                    {"keywords", Json::object()},
                    {"changelog", Json::object()},
                    {"screenshots", Json::array()},
                    {"platforms", {"IOS"}}};
    // The app and its version share n but differ in the first uuid group, so their uuids do not
    // collide.
    apps.push_back({{"uuid", generatedUuid("a0000000", n)},
                    {"type", "NATIVE"},
                    {"defaultName", name},
                    {"internalName", "com.example.generated" + std::to_string(n)},
                    {"organizationUuid", organizationUuid},
                    {"platforms", {"IOS"}},
                    {"allowedAppOperations", {"READ_VERSION_RELEASE", "INSTALL_VERSION"}},
                    {"fullScreen", false},
                    {"creationDate", 1700000000000},
                    {"versions", {version}}});
  }
}

void DemoData::resolveLinks(const std::string& baseUrl) { replaceServerPrefix(state_, baseUrl); }

void DemoData::resolveFileShares(const std::string& webdavShare, const std::string& smbShare,
                                 const std::string& smbAccount) {
  // The first colon splits the account, so "anna:p:w" gives the user "anna" and the password
  // "p:w". Without a colon the share keeps the credentials it was loaded with.
  const auto colon = smbAccount.find(':');
  for (auto& configuration : state_["filesConfigurations"]) {
    if (!configuration.contains("shares") || !configuration["shares"].is_array()) continue;
    for (auto& share : configuration["shares"]) {
      if (!share.is_object() || !share.contains("path")) continue;
      if (share["path"] == "{webdavShare}") share["path"] = webdavShare;
      if (share["path"] == "{smbShare}") {
        share["path"] = smbShare;
        if (colon != std::string::npos) {
          share["username"] = smbAccount.substr(0, colon);
          share["managedPassword"] = smbAccount.substr(colon + 1);
        }
      }
    }
  }
}

Json* DemoData::find(const std::string& collection, const std::string& uuid, const std::string& pointer) {
  // The const overload does the search; the cast is valid because this object is not const here.
  return const_cast<Json*>(std::as_const(*this).find(collection, uuid, pointer));
}

const Json* DemoData::find(const std::string& collection, const std::string& uuid, const std::string& pointer) const {
  const auto list = state_.find(collection);
  if (list == state_.end()) return nullptr;
  const Json::json_pointer at(pointer);
  for (const auto& element : *list) {
    // at() throws on an absent path, hence contains() first. The first match wins, and its address
    // holds until the array grows or loses elements.
    if (element.contains(at) && element.at(at).is_string() && element.at(at) == uuid) return &element;
  }
  return nullptr;
}

}  // namespace demo
