// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvold {

/// Image names of the pictures the app inventory shows for its empty lists.
struct EmptyStateIcons {
  std::optional<std::string> all;
  std::optional<std::string> releaseState;
  std::optional<std::string> review;
  std::optional<std::string> development;
  std::optional<std::string> updates;
  std::optional<std::string> requestPublicApps;

  /// Each key, when present and not null, must be a string; anything else fails (nullptr, `error`).
  static std::shared_ptr<EmptyStateIcons> decode(const platform::Json& json, std::string* error = nullptr);
  platform::Json encode() const;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("all", r.all);
    f("releaseState", r.releaseState);
    f("review", r.review);
    f("development", r.development);
    f("updates", r.updates);
    f("requestPublicApps", r.requestPublicApps);
  }
};

/// Image names that replace the built-in icons of the side menu and the app inventory.
struct CustomIcons {
  std::optional<std::string> menuEducation;
  std::optional<std::string> menuApps;
  std::optional<std::string> menuUpdates;
  std::optional<std::string> menuRequest;
  std::optional<std::string> menuCompliance;
  std::optional<std::string> menuLogout;
  std::optional<std::string> menuSharedDevice;
  std::optional<std::string> menuFiles;
  std::optional<std::string> menuFaq;
  std::optional<std::string> menuContact;
  std::optional<std::string> menuImprint;
  std::optional<std::string> navCategories;
  std::optional<std::string> navSearch;
  /// The key keeps its historical spelling; it is required when decoding (null fails too).
  std::shared_ptr<EmptyStateIcons> appIventoryEmpty = std::make_shared<EmptyStateIcons>();

  static std::shared_ptr<CustomIcons> decode(const platform::Json& json, std::string* error = nullptr);
  platform::Json encode() const;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("menuEducation", r.menuEducation);
    f("menuApps", r.menuApps);
    f("menuUpdates", r.menuUpdates);
    f("menuRequest", r.menuRequest);
    f("menuCompliance", r.menuCompliance);
    f("menuLogout", r.menuLogout);
    f("menuSharedDevice", r.menuSharedDevice);
    f("menuFiles", r.menuFiles);
    f("menuFaq", r.menuFaq);
    f("menuContact", r.menuContact);
    f("menuImprint", r.menuImprint);
    f("navCategories", r.navCategories);
    f("navSearch", r.navSearch);
    f("appIventoryEmpty", r.appIventoryEmpty);
  }
};

}  // namespace brenvold
