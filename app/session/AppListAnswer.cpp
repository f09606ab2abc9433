// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppListAnswer.h"

namespace brenvold {

namespace {

/// A category object's name, else its uuid.
std::optional<std::string> nameOfCategory(AppListCategory&& category) {
  // The uuid is read only when the name yields no value, so a category that has both appears under
  // its name alone.
  auto name = olderValue(std::move(category.name));
  return name ? name : olderValue(std::move(category.uuid));
}

// decode and forEachApp both parse with these options, so the view and the tree accept the same
// top-level values and the same nesting depth.
platform::JsonParseOptions olderReaderOptions() {
  platform::JsonParseOptions options;
  options.allowFragments = true;
  options.maxDepth = platform::kLegacyJsonMaxDepth;
  return options;
}

constexpr std::string_view kAppList = "The app list";

}  // namespace

// The tree's counterpart of fromJsonView: it builds the whole list of category records first, then
// reduces each to its name. An error of the list is passed on as it is, with no partial names.
platform::DecodeResult<AppListCategoryNames> AppListCategoryNames::fromJson(const platform::Json& json,
                                                                            const std::string& path) {
  auto list = OlderList<OlderObject<AppListCategory>>::fromJson(json, path);
  if (!list) return list.error();
  AppListCategoryNames out;
  out.given = list.value().given;
  for (auto& category : list.value().elements) {
    if (auto name = nameOfCategory(std::move(category.record))) out.names.push_back(std::move(*name));
  }
  return out;
}

// On false the names gathered so far stay in `out`, so the caller must not use them.
bool AppListCategoryNames::fromJsonView(const platform::JsonView& view, AppListCategoryNames& out) {
  using Category = OlderObject<AppListCategory>;
  out.names.clear();
  if (view.kind() != platform::JsonView::Kind::array) {
    // A value that is no array counts as one element even when it makes no category: a string
    // gives `given` 1 and no names, while an empty array gives 0.
    out.given = 1;
    if (!makesElement<Category>(view)) return true;
    Category category;
    if (!platform::json_detail::readView(view, category)) return false;
    if (auto name = nameOfCategory(std::move(category.record))) out.names.push_back(std::move(*name));
    return true;
  }
  out.given = view.size();
  // Room for a name per object left, made with the first name (an object that makes none keeps
  // nothing; a list whose first name is refused is refused there, whatever its length).
  const auto makes = [](const platform::JsonView& element) { return makesElement<Category>(element); };
  const auto objects = platform::json_detail::elementsMade(view, makes);
  platform::JsonElementCursor elements(view);
  platform::JsonView element;
  std::size_t objectsRead = 0;
  for (std::size_t index = 0; elements.next(element); ++index) {
    if (!makes(element)) continue;
    // Asked before each category, so that a refusal ends the list before another record is built.
    if (!view.hasRoom(0)) return false;
    Category category;
    const bool read = platform::json_detail::readView(element, category);
    auto name = read ? nameOfCategory(std::move(category.record)) : std::nullopt;
    // The room is made once, when the first name turns up, for this object and those after it.
    // With five objects of which the first two have no name, objectsRead is 2 at the third and
    // room for three is made.
    if (!read || (name && out.names.capacity() == 0 &&
                  !platform::json_detail::reserveElements(view, out.names, objects - objectsRead))) {
      // `index` counts the passed-over elements too, so the path gives the position in the answer:
      // in a null followed by a refused object it is "[1]".
      platform::json_detail::unwindRefusal(view, element, "[" + std::to_string(index) + "]",
                                           platform::json_detail::expectedOf<Category>());
      return false;
    }
    ++objectsRead;
    if (name) out.names.push_back(std::move(*name));
  }
  return true;
}

std::optional<AppListAnswer> AppListAnswer::decode(std::string_view text) {
  // Through the tree: the records outlive the reading, and the views of deferred versions would not.
  auto parsed = platform::parseJson(text, olderReaderOptions());
  if (!parsed) {
    logUndecodedOlderAnswer(parsed.error(), kAppList);
    return std::nullopt;
  }
  auto decoded = platform::decodeJson<OlderObject<AppListAnswer>>(parsed.value());
  if (!decoded) {
    logUndecodedOlderAnswer(decoded.error(), kAppList);
    return std::nullopt;
  }
  return std::move(std::move(decoded).value().record);
}

AppListAnswer::Reading AppListAnswer::forEachApp(std::string_view text, const std::function<void()>& restart,
                                                 const std::function<void(AppListApp&)>& app) {
  using platform::JsonView;
  // The view's road, app by app, with the field lists' rules: the last
  // "results" member counts, a null one is absent, another value than an array
  // is the only app.
  bool started = false;
  // Stays false when the callback does not run, which sends the reading on to the tree below.
  bool complete = false;
  bool tooLarge = false;
  const platform::JsonReading parsed = platform::withJsonView(text, olderReaderOptions(), [&](const JsonView& root) {
    if (root.kind() != JsonView::Kind::object) {
      complete = true;
      return;
    }
    std::optional<JsonView> results;
    platform::JsonMemberCursor members(root);
    std::string_view key;
    JsonView value;
    // The loop runs to the last member because a later "results" replaces an earlier one, so no
    // app is handed over before the root's members are walked.
    while (members.next(key, value)) {
      if (key == "results") results = value;
    }
    // Set before the apps are read: an absent or null "results" is a full reading without apps. A
    // refused element lowers it again.
    complete = true;
    if (!results || results->isNull()) return;
    const auto one = [&](const JsonView& element) {
      if (element.kind() != JsonView::Kind::object) return true;  // no app
      AppListApp record;
      if (!platform::json_detail::readRecordView(element, record)) return false;
      // Set before the call, so that a later change to the tree knows the receiver already holds
      // something to drop.
      started = true;
      app(record);
      // The receiver reads the app's versions inside the call, and that spends the same budget, so
      // it is checked again afterwards.
      return !root.overBudget();
    };
    if (results->kind() != JsonView::Kind::array) {
      complete = one(*results);
      tooLarge = !complete && root.overBudget();
      return;
    }
    platform::JsonElementCursor elements(*results);
    JsonView element;
    while (elements.next(element)) {
      if (!one(element)) {
        complete = false;
        // A spent budget ends the reading for good, while another refusal is tried again through
        // the tree.
        tooLarge = root.overBudget();
        return;
      }
    }
  });
  if (parsed && complete) return Reading::read;
  // Not tried again through the tree, which would hold the records of the whole list at once.
  if (tooLarge || parsed.tooLarge) {
    logUndecodedOlderAnswer(platform::json_detail::tooLargeText(text.size()), kAppList);
    return Reading::tooLarge;
  }
  // The tree's road, through the whole answer's records.
  auto answer = decode(text);
  if (!answer) return Reading::noJson;
  // Called only after the tree was decoded, and only if apps were handed over, so a receiver never
  // starts again for a text that then fails.
  if (started) restart();
  if (answer->results) {
    for (auto& element : answer->results->elements) {
      if (element.isObject) app(element.record);
    }
  }
  return Reading::read;
}

}  // namespace brenvold
