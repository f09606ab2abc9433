// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplateDataController.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/education/PostingTo.h"
#include "app/education/TeacherConsole.h"
#include "app/session/AppVersionModel.h"
#include "kit/education/LessonContentHandler.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LocalizableKey.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

using brenvoldkit::LessonContent;

namespace {

using Flag = const std::optional<bool>& (LessonContent::*)() const;
using FlagSetter = void (LessonContent::*)(std::optional<bool>);

// Holds the lesson or template being edited and the lists shown for it. The pickers' data sources
// and the restriction switches read and write the content through closures, and a rebuild closure
// then refreshes the matching list from the content's uuids. setUp must run on a model already
// owned by a shared_ptr, because those closures take weak pointers to it. setName keeps the
// validity in step, and save sends the content and adopts the one returned. Restriction ties a
// title key to the getter and setter of one flag.
struct Restriction {
  const char* titleKey;
  Flag read;
  FlagSetter write;
};

// The order here is the order of the switches, and setUp makes one item from each entry, so a
// further flag needs just a new entry. The flags are optional, so unset is kept apart from false.
constexpr Restriction kRestrictions[] = {
    {platform::localizableKey("Allow Camera"), &LessonContent::allowCamera, &LessonContent::setAllowCamera},
    {platform::localizableKey("Allow Safari"), &LessonContent::allowSafari, &LessonContent::setAllowSafari},
    {platform::localizableKey("Allow App Store"), &LessonContent::allowAppStore, &LessonContent::setAllowAppStore},
    {platform::localizableKey("Allow iTunes Store"), &LessonContent::allowItunes, &LessonContent::setAllowItunes},
    {platform::localizableKey("Allow Messages"), &LessonContent::allowMessages, &LessonContent::setAllowMessages},
    {platform::localizableKey("Allow spell check, auto correction and predictive keyboard"),
     &LessonContent::allowKeyboardHelp, &LessonContent::setAllowKeyboardHelp},
    {platform::localizableKey("Allow AirDrop"), &LessonContent::allowAirDrop, &LessonContent::setAllowAirDrop},
};

// Finds the uuid by trying the two concrete types. Other content gives nullopt, as does a lesson
// or template that has no uuid yet.
std::optional<std::string> contentUuid(const LessonContent& content) {
  if (const auto* lesson = dynamic_cast<const brenvoldkit::Lesson*>(&content)) return lesson->uuid();
  if (const auto* lessonTemplate = dynamic_cast<const brenvoldkit::LessonTemplate*>(&content)) {
    return lessonTemplate->uuid();
  }
  return std::nullopt;
}

}  // namespace

// Stores its arguments and nothing more. The lists are filled in setUp, since weak_from_this gives
// an empty pointer until a shared_ptr owns the object.
LessonTemplateDataController::LessonTemplateDataController(std::shared_ptr<TeacherConsole> console, ContentPtr content,
                                                           ViewMode viewMode)
    : console_(std::move(console)), viewMode_(viewMode), lessonContent_(std::move(content)) {}

LessonTemplateDataController::~LessonTemplateDataController() = default;

std::shared_ptr<LessonTemplateDataController> LessonTemplateDataController::make(
    std::shared_ptr<TeacherConsole> console, brenvoldkit::LessonTemplate lessonTemplate, ViewMode viewMode) {
  return setUp(std::shared_ptr<LessonTemplateDataController>(new LessonTemplateDataController(
      std::move(console), std::make_shared<brenvoldkit::LessonTemplate>(std::move(lessonTemplate)), viewMode)));
}

// The lesson is cloned, so edits stay away from the caller's object. It must not be null, as it is
// dereferenced here.
std::shared_ptr<LessonTemplateDataController> LessonTemplateDataController::make(
    std::shared_ptr<TeacherConsole> console, const std::shared_ptr<brenvoldkit::Lesson>& lesson, ViewMode viewMode) {
  return setUp(std::shared_ptr<LessonTemplateDataController>(
      new LessonTemplateDataController(std::move(console), lesson->clone(), viewMode)));
}

std::shared_ptr<LessonTemplateDataController> LessonTemplateDataController::setUp(
    std::shared_ptr<LessonTemplateDataController> model) {
  model->reloadApps();
  model->reloadWeblinks();
  model->reloadSystemApps();
  std::vector<std::shared_ptr<RestrictionItem>> items;
  // The model owns the items through restrictions_, so strong pointers in their closures would
  // form a cycle. Once the model is gone a switch reads nullopt and its writes are dropped.
  const std::weak_ptr<LessonTemplateDataController> weak = model;
  for (const auto& restriction : kRestrictions) {
    items.push_back(std::make_shared<RestrictionItem>(
        platform::Bundle::main().localizedString(restriction.titleKey),
        [weak, read = restriction.read]() -> std::optional<bool> {
          auto self = weak.lock();
          return self ? ((*self->lessonContent_).*read)() : std::nullopt;
        },
        [weak, write = restriction.write](std::optional<bool> value) {
          if (auto self = weak.lock()) ((*self->lessonContent_).*write)(value);
        }));
  }
  model->restrictions_->setItems(std::move(items));
  // The flag is set directly and not through setValid, since this is the starting state and no
  // change to report. A missing name counts as empty and so as invalid.
  model->isValid_ = !model->lessonContent_->name().value_or("").empty();
  return model;
}

void LessonTemplateDataController::setName(std::string name) {
  // Must be worked out before the name is moved away. The observer is told last, when the content
  // already has the new name.
  const bool valid = !name.empty();
  lessonContent_->setName(std::move(name));
  setValid(valid);
}

void LessonTemplateDataController::setValid(bool valid) {
  // Observers hear of changes only: going from "A" to "AB" is silent, going from "A" to "" is
  // reported once.
  if (valid == isValid_) return;
  isValid_ = valid;
  if (auto observer = observer_.lock()) observer->validityDidChange();
}

// Packs the access to one uuid list into three closures: read, write and rebuild. Each goes
// through lessonContent_ when called, so after save has swapped the content they work on the new
// object. When the model is gone, reading gives an empty list and the other two do nothing.
AppsDataSource::Data LessonTemplateDataController::uuidList(UuidListReader read, UuidListWriter write,
                                                            void (LessonTemplateDataController::*rebuild)()) {
  const std::weak_ptr<LessonTemplateDataController> weak = weak_from_this();
  return AppsDataSource::Data(
      [weak, read]() -> std::vector<std::string> {
        auto self = weak.lock();
        return self ? ((*self->lessonContent_).*read)() : std::vector<std::string>{};
      },
      [weak, write](std::vector<std::string> uuids) {
        if (auto self = weak.lock()) ((*self->lessonContent_).*write)(std::move(uuids));
      },
      [weak, rebuild] {
        if (auto self = weak.lock()) ((*self).*rebuild)();
      });
}

std::shared_ptr<VppAndNativeAppsDataSource> LessonTemplateDataController::vppAndNativeAppsDataSource() {
  // Made on first request and kept, so later requests get the same source with its state.
  if (!vppAndNativeAppsDataSource_) {
    vppAndNativeAppsDataSource_ = VppAndNativeAppsDataSource::make(
        uuidList(&LessonContent::appUuids, &LessonContent::setAppUuids, &LessonTemplateDataController::reloadApps),
        console_);
  }
  return vppAndNativeAppsDataSource_;
}

// Besides the picker, weblinkModel uses this source, so it can already be created during setUp.
std::shared_ptr<WeblinksDataSource> LessonTemplateDataController::weblinksDataSource() {
  if (!weblinksDataSource_) {
    weblinksDataSource_ =
        WeblinksDataSource::make(uuidList(&LessonContent::webLinkUuids, &LessonContent::setWebLinkUuids,
                                          &LessonTemplateDataController::reloadWeblinks),
                                 console_);
  }
  return weblinksDataSource_;
}

std::shared_ptr<SystemAppsDataSource> LessonTemplateDataController::systemAppsDataSource() {
  if (!systemAppsDataSource_) {
    systemAppsDataSource_ =
        SystemAppsDataSource::make(uuidList(&LessonContent::iosSystemApps, &LessonContent::setIosSystemApps,
                                            &LessonTemplateDataController::reloadSystemApps),
                                   console_);
  }
  return systemAppsDataSource_;
}

// Keeps the content's order and leaves out uuids the session does not know: a, b, c with b unknown
// shows a and c. The content still lists b, so saving does not lose it. Without a session the list
// is empty.
void LessonTemplateDataController::reloadApps() {
  std::vector<std::shared_ptr<AppVersionModel>> versions;
  const auto& session = console_->session();
  for (const auto& uuid : lessonContent_->appUuids()) {
    if (auto version = session ? session->applicationForAppUuid(uuid) : nullptr) versions.push_back(std::move(version));
  }
  apps_->setItems(std::move(versions));
}

void LessonTemplateDataController::reloadWeblinks() {
  std::vector<std::shared_ptr<AppVersionModel>> links;
  for (const auto& uuid : lessonContent_->webLinkUuids()) {
    if (auto link = weblinkModel(uuid)) links.push_back(std::move(link));
  }
  weblinks_->setItems(std::move(links));
}

// Looks in three places in turn: the session's catalogue, the models kept in the console, and the
// web-link source's rows. A model built from a row is kept in the console, so the next reload gets
// the same object.
std::shared_ptr<AppVersionModel> LessonTemplateDataController::weblinkModel(const std::string& uuid) {
  if (const auto& session = console_->session()) {
    if (auto version = session->applicationForAppUuid(uuid)) return version;
  }
  auto& created = console_->createdWebLinks();
  // An entry holding a null pointer counts as not found, and the search goes on.
  if (auto known = created.find(uuid); known != created.end() && known->second) return known->second;

  const auto* row = weblinksDataSource()->appWithUuid(uuid);
  if (!row) {
    // No row has this uuid either, so a null entry passed over above is removed, and the caller
    // leaves the link out.
    created.erase(uuid);
    return nullptr;
  }
  auto model = row->makeAppVersionModel();
  created[uuid] = model;
  return model;
}

// Walks the cache and not the content's list, so the items come out in the cache's order. Without
// a cache the list is empty.
void LessonTemplateDataController::reloadSystemApps() {
  std::vector<std::shared_ptr<brenvoldkit::IosSystemAppItem>> items;
  if (const auto& cache = console_->iosSystemAppCache()) {
    const auto& listed = lessonContent_->iosSystemApps();
    // The set holds views into the content's strings, not copies, so the content's list must not
    // change while the loop runs.
    const std::unordered_set<std::string_view> wanted(listed.begin(), listed.end());
    for (const auto& [bundleId, item] : *cache) {
      // An item without an identifier cannot match and is skipped.
      if (item->identifier && wanted.contains(*item->identifier)) items.push_back(item);
    }
  }
  systemApps_->setItems(std::move(items));
}

// Sends the content as an update or a new entry, depending on the view mode. Must be called on the
// main thread. In read-only mode it returns without calling the completion.
void LessonTemplateDataController::save(SaveCompletion completion) {
  platform::RunLoop::assertMainThread();
  if (viewMode_ == ViewMode::readOnly) return;
  auto& queue = console_->mainQueue();
  const auto uuid = contentUuid(*lessonContent_);
  if (viewMode_ == ViewMode::edit && (!uuid || uuid->empty())) {
    // The failure is queued, not reported on the spot, so the completion runs after save has
    // returned, as it does for a server answer.
    return queue.async(
        [completion = std::move(completion)] { completion(brenvoldkit::ApiError::updateWithoutUuid()); });
  }
  auto handler = brenvoldkit::LessonContentHandler::fromLessonContent(lessonContent_);
  auto finish = postingTo<brenvoldkit::Result<ContentPtr>>(
      queue, console_->sessionToken(),
      [weak = weak_from_this(), completion = std::move(completion)](brenvoldkit::Result<ContentPtr> result) {
        auto self = weak.lock();
        // The returned content replaces the edited one before the completion runs, so the caller
        // finds it in place. After a failure or a null value the edits stay as they were. If the
        // model is gone the swap is skipped, but the completion is still called.
        if (self && result && result.value()) self->lessonContent_ = result.value();
        completion(std::move(result));
      });
  // Read-only has returned above, so any mode other than edit creates a new entry.
  if (viewMode_ == ViewMode::edit)
    handler->update(std::move(finish));
  else
    handler->create(std::move(finish));
}

}  // namespace brenvold
