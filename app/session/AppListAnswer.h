// SPDX-License-Identifier: Apache-2.0
#pragma once

// The older client's app-list answer as records with field lists: decoded
// straight from the answer's bytes like the kit's answers, each member read as
// the older getters read it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/support/OlderJsonValues.h"

namespace brenvold {

struct AppListLink {
  std::optional<OlderText> link;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("link", r.link);
  }
};

struct AppListCategory {
  std::optional<OlderLocalizedText> name;
  std::optional<OlderText> uuid;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("uuid", r.uuid);
  }
};

/// An app's categories read as a list of category objects (getArrayFromJson's reading: another value
/// is the only element, an element that is no object makes none), but kept as their names as each is
/// read: of each object its name, else its uuid (none where it has neither). A long list keeps no
/// record per category.
struct AppListCategoryNames {
  std::vector<std::string> names;
  /// The reading's elements, those that make no name counted too.
  std::size_t given = 0;

  static platform::DecodeResult<AppListCategoryNames> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, AppListCategoryNames& out);
};

/// The same where null is a present value: a list of that one element, which makes no name; only a
/// missing member is absent.
struct OlderNullableCategoryNames : std::optional<AppListCategoryNames> {
  static constexpr bool readsNull = true;
  using std::optional<AppListCategoryNames>::optional;
  using std::optional<AppListCategoryNames>::operator=;
};

struct AppListConstraint {
  std::optional<OlderText> name;
  std::optional<OlderText> value;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("value", r.value);
  }
};

struct AppListBundleInfo {
  std::optional<OlderText> bundleVersion;
  std::optional<OlderText> bundleShortVersionString;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("bundleVersion", r.bundleVersion);
    f("bundleShortVersionString", r.bundleShortVersionString);
  }
};

struct AppListFile {
  std::optional<OlderNumber> size;
  std::optional<OlderText> link;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("size", r.size);
    f("link", r.link);
  }
};

/// One version object of an app.
struct AppListVersion {
  std::optional<OlderText> uuid;
  std::optional<OlderText> releaseStatus;
  std::optional<OlderText> versionName;
  std::optional<OlderInt> versionCode;
  std::optional<OlderLocalizedText> name;
  std::optional<OlderText> internalName;
  std::optional<OlderLocalizedText> description;
  std::optional<OlderLocalizedText> keywords;
  std::optional<OlderLocalizedText> changelog;
  std::optional<OlderLocalizedText> copyright;
  std::optional<OlderLocalizedText> link;
  std::optional<OlderText> developerName;
  std::optional<OlderText> developerWeb;
  std::optional<OlderText> developerEmail;
  std::optional<OlderText> assigneeUuid;
  std::optional<OlderInt> downloadCount;
  std::optional<OlderInt> installCount;
  std::optional<OlderInt> ratingCount;
  std::optional<OlderFloat> rating;
  std::optional<OlderNumber> releaseDate;
  std::optional<OlderNumber> modificationDate;
  std::optional<OlderNumber> creationDate;
  std::optional<OlderNumber> expirationDate;
  std::optional<OlderArrayText> platforms;
  std::optional<OlderObject<AppListBundleInfo>> bundleInfo;
  std::optional<OlderObject<AppListLink>> icon;
  std::optional<OlderList<OlderObject<AppListLink>>> screenshots;
  std::optional<OlderList<OlderObject<AppListConstraint>>> constraints;
  std::optional<OlderObject<AppListFile>> file;
  std::optional<OlderTree> workflowStep;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("releaseStatus", r.releaseStatus);
    f("versionName", r.versionName);
    f("versionCode", r.versionCode);
    f("name", r.name);
    f("internalName", r.internalName);
    f("description", r.description);
    f("keywords", r.keywords);
    f("changelog", r.changelog);
    f("copyright", r.copyright);
    f("link", r.link);
    f("developerName", r.developerName);
    f("developerWeb", r.developerWeb);
    f("developerEmail", r.developerEmail);
    f("assigneeUuid", r.assigneeUuid);
    f("downloadCount", r.downloadCount);
    f("installCount", r.installCount);
    f("ratingCount", r.ratingCount);
    f("rating", r.rating);
    f("releaseDate", r.releaseDate);
    f("modificationDate", r.modificationDate);
    f("creationDate", r.creationDate);
    f("expirationDate", r.expirationDate);
    f("platforms", r.platforms);
    f("bundleInfo", r.bundleInfo);
    f("icon", r.icon);
    f("screenshots", r.screenshots);
    f("constraints", r.constraints);
    f("file", r.file);
    f("workflowStep", r.workflowStep);
  }
};

/// One app object of the list with its versions.
struct AppListApp {
  std::optional<OlderText> uuid;
  std::optional<OlderText> type;
  std::optional<OlderText> defaultName;
  std::optional<OlderText> internalName;
  std::optional<OlderInt> ratingCount;
  std::optional<OlderFloat> rating;
  /// Null is a list of one element that is no category: the app is in none, not "Without category".
  OlderNullableCategoryNames categories;
  std::optional<OlderArrayTree> allowedAppOperations;
  std::optional<OlderTree> acl;
  /// Read one at a time as they are handed over: of a long answer the app keeps where they stand.
  std::optional<OlderDeferredList<OlderObject<AppListVersion>>> versions;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("type", r.type);
    f("defaultName", r.defaultName);
    f("internalName", r.internalName);
    f("ratingCount", r.ratingCount);
    f("rating", r.rating);
    f("categories", r.categories);
    f("allowedAppOperations", r.allowedAppOperations);
    f("acl", r.acl);
    f("versions", r.versions);
  }
};

struct AppListAnswer {
  std::optional<OlderList<OlderObject<AppListApp>>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }

  /// The answer's text decoded as the older JSON reader accepts it (any
  /// top-level value, nesting up to 32 levels; a top level that is no object
  /// holds no apps); none for text that is no JSON.
  static std::optional<AppListAnswer> decode(std::string_view text);

  /// How a reading of the list ended.
  enum class Reading {
    read,
    noJson,    ///< the text is no JSON (or nests deeper than 32 levels)
    tooLarge,  ///< its records would cost more than its size allows (JsonView.h)
  };

  /// The same, handing each app to `app` in the answer's order as soon as it is
  /// read, so that the records of the whole list never exist at once; `app` may
  /// take what it needs out of the record, and reads its versions while it has
  /// it (what it keeps of them is counted by the reading's meter, which may end
  /// the reading as too large). An element that is no object holds no app and
  /// is passed over. Where the
  /// text must be read through a tree after some apps were handed over (a
  /// repeated key), `restart` is called first and every app is handed over
  /// again. Where it is not read, apps handed over before are to be dropped.
  static Reading forEachApp(std::string_view text, const std::function<void()>& restart,
                            const std::function<void(AppListApp&)>& app);
};

}  // namespace brenvold
