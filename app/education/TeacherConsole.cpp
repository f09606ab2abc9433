// SPDX-License-Identifier: Apache-2.0
#include "app/education/TeacherConsole.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <set>
#include <string_view>

#include "app/education/PostingTo.h"
#include "kit/accounts/SettingApi.h"
#include "kit/accounts/UserGroupApi.h"
#include "kit/catalog/AppApi.h"
#include "kit/education/LessonActionApi.h"
#include "kit/education/LessonApi.h"
#include "kit/education/LessonTemplateApi.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

using brenvoldkit::LessonTemplate;
using brenvoldkit::User;
using brenvoldkit::UserGroupInfo;

namespace {

// Keeps what a teacher's screens share for the signed-in user, such as system apps, schedule
// settings and lesson templates with their owners, and sends new lessons and lesson actions. Each
// load takes the session token before its request and tests it again when the answer arrives, so
// an answer for a user who has left fills no cache. Answers come back on the main queue and the
// loading methods assert the main thread, so the caches change on one thread. Templates go through
// an owner lookup to storeTemplates, a single one through replaceTemplate, and both raise
// lessonTemplatesChanges_.
bool hasUuid(const std::optional<std::string>& uuid) { return uuid && !uuid->empty(); }

// Templates with equal names keep their order. The names C, A, B give the places 1, 2, 0, and
// moving in that order gives A, B, C.
void sortByName(std::vector<LessonTemplate>& templates) {
  // The places are sorted, then each template is moved once: a template is large to move.
  std::vector<std::size_t> order(templates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return LessonTemplate::byName(templates[a], templates[b]); });
  std::vector<LessonTemplate> sorted;
  sorted.reserve(templates.size());
  // Moving starts only after the sort, because the comparison reads the templates in their old
  // places.
  for (const std::size_t at : order) sorted.push_back(std::move(templates[at]));
  templates = std::move(sorted);
}

std::shared_ptr<const User> ownerRecord(const UserGroupInfo& info) {
  auto user = std::make_shared<User>();
  user->uuid = info.uuid;
  user->name = info.name;
  return user;
}

}  // namespace

// Gives the console to a shared_ptr from the start, which weak_from_this and shared_from_this in
// the loading methods need.
std::shared_ptr<TeacherConsole> TeacherConsole::make(std::shared_ptr<EducationSessionPort> session,
                                                     platform::DispatchQueue& mainQueue) {
  return std::shared_ptr<TeacherConsole>(new TeacherConsole(std::move(session), mainQueue));
}

TeacherConsole::TeacherConsole(std::shared_ptr<EducationSessionPort> session, platform::DispatchQueue& mainQueue)
    : session_(std::move(session)), mainQueue_(mainQueue) {}

TeacherConsole::~TeacherConsole() = default;

// Empties what belongs to the user who left. Requests under way are not stopped; their token tests
// keep the answers out of the caches afterwards.
void TeacherConsole::userLeft() {
  platform::RunLoop::assertMainThread();
  iosSystemAppCache_.reset();
  storedActiveLessonNavController_.reset();
  ownerCache_.clear();
  allLessonTemplates_.clear();
  ++lessonTemplatesChanges_;
  storedLessonScheduleSettings_.reset();
  createdWebLinks_.clear();
}

std::optional<std::string> TeacherConsole::currentUserUuid() const {
  return session_ ? session_->currentUserUuid() : std::nullopt;
}

UserLifetime::Token TeacherConsole::sessionToken() const {
  return session_ ? session_->sessionToken() : UserLifetime::Token();
}

// Loads only what is not there yet. The two flags keep a second call from starting the same
// request while one runs. A failed load clears its flag and leaves the cache empty, so the next
// call tries again.
void TeacherConsole::loadSchoolData() {
  platform::RunLoop::assertMainThread();
  if (!sessionToken().current()) return;
  std::weak_ptr<TeacherConsole> weak = weak_from_this();
  if (!storedLessonScheduleSettings_ && !scheduleLoading_) {
    scheduleLoading_ = true;
    loadLessonScheduleSettings([weak](auto) {
      if (auto self = weak.lock()) self->scheduleLoading_ = false;
    });
  }
  if (!iosSystemAppCache_ && !systemAppsLoading_) {
    systemAppsLoading_ = true;
    loadIosSystemApps([weak](auto) {
      if (auto self = weak.lock()) self->systemAppsLoading_ = false;
    });
  }
}

std::vector<LessonTemplate> TeacherConsole::myLessonTemplates() const {
  const auto me = currentUserUuid();
  std::vector<LessonTemplate> mine;
  // Without this test a missing user would equal a missing owner, since two empty optionals
  // compare equal, and ownerless templates would count as the user's.
  if (!me) return mine;
  std::copy_if(allLessonTemplates_.begin(), allLessonTemplates_.end(), std::back_inserter(mine),
               [&](const LessonTemplate& t) { return t.ownerUuid() == me; });
  sortByName(mine);
  return mine;
}

bool TeacherConsole::isOwnedByCurrentUser(const LessonTemplate* lessonTemplate) const {
  if (!lessonTemplate) return false;
  const auto me = currentUserUuid();
  return me && lessonTemplate->ownerUuid() == me;
}

// Stores and reports the first settings of the answer. A failed request or an empty list reports
// nullopt and leaves the settings stored earlier.
void TeacherConsole::loadLessonScheduleSettings(
    std::function<void(std::optional<brenvoldkit::LessonScheduleSettings>)> completion) {
  platform::RunLoop::assertMainThread();
  using Settings = brenvoldkit::LessonScheduleSettings;
  auto finish = [completion = std::move(completion)](std::optional<Settings> settings) {
    if (completion) completion(std::move(settings));
  };
  const auto token = sessionToken();
  // Posted, not called here, so that the caller gets its answer after this method has returned, as
  // with a request.
  if (!token.current()) return mainQueue_.async([finish] { finish(std::nullopt); });
  brenvoldkit::SettingApi::getSettings<Settings>(
      brenvoldkit::SettingsType::lessonSchedule,
      postingTo<brenvoldkit::Result<std::vector<Settings>>>(
          mainQueue_, [self = shared_from_this(), token, finish](auto result) {
            // The token is tested before storing: userLeft may have emptied the settings while the
            // request ran.
            if (!result || result.value().empty() || !token.current()) return finish(std::nullopt);
            self->storedLessonScheduleSettings_ = result.value().front();
            finish(self->storedLessonScheduleSettings_);
          }));
}

// Works in two requests: first the list of system apps, then the lookup of their icons by bundle
// id. A failure of the first reports an empty map and fills no cache.
void TeacherConsole::loadIosSystemApps(std::function<void(SystemAppMap)> completion) {
  platform::RunLoop::assertMainThread();
  using Items = std::vector<brenvoldkit::IosSystemAppItem>;
  auto finish = [completion = std::move(completion)](SystemAppMap map) {
    if (completion) completion(std::move(map));
  };
  const auto token = sessionToken();
  if (!token.current()) return mainQueue_.async([finish] { finish({}); });
  brenvoldkit::AppApi::getIosSystemApps(
      postingTo<brenvoldkit::Result<Items>>(mainQueue_, [self = shared_from_this(), token, finish](auto result) {
        if (!result || !token.current()) return finish({});
        SystemAppMap map;
        std::vector<std::string> bundleIds;
        for (auto& item : result.value()) {
          if (!item.bundleId) continue;
          // Copied before the item is moved, because the key is still needed afterwards. Of two
          // items with one bundle id the later stays in the map.
          const std::string bundleId = *item.bundleId;
          bundleIds.push_back(bundleId);
          map[bundleId] = std::make_shared<brenvoldkit::IosSystemAppItem>(std::move(item));
        }
        const auto lookup = self->session_ ? self->session_->itunesSearchApi() : brenvoldkit::ItunesSearchApi();
        lookup.lookup(bundleIds, postingTo<std::vector<brenvoldkit::ItunesResult>>(
                                     self->mainQueue_, [self, token, finish, map](auto results) {
                                       if (!token.current()) return finish({});
                                       for (const auto& entry : results) {
                                         if (!entry.bundleId) continue;
                                         auto item = map.find(*entry.bundleId);
                                         if (item != map.end()) item->second->iconUrl = entry.artworkUrl100;
                                       }
                                       // Filled only after the icons are in, so a cached map needs
                                       // no second lookup. An empty lookup result is cached too.
                                       self->iosSystemAppCache_ = map;
                                       finish(map);
                                     }));
      }));
}

// Fetches the templates, then their owners, then stores both together. A failed first request
// leaves the old list. After the user has left only completion runs.
void TeacherConsole::reloadLessonTemplates(std::function<void()> stopIndicator, std::function<void()> completion,
                                           std::function<void()> failed) {
  platform::RunLoop::assertMainThread();
  using Templates = std::vector<LessonTemplate>;
  auto finish = [completion = std::move(completion)] {
    if (completion) completion();
  };
  const auto token = sessionToken();
  if (!token.current()) return mainQueue_.async(finish);
  brenvoldkit::LessonTemplateApi::getLessonTemplates(
      nullptr, postingTo<brenvoldkit::Result<Templates>>(
                   mainQueue_, [self = shared_from_this(), token, stopIndicator = std::move(stopIndicator), finish,
                                failed = std::move(failed)](auto result) {
                     if (!token.current()) return finish();
                     if (!result) {
                       // The screen's wait ends, and it says that the templates did not come.
                       if (stopIndicator) self->mainQueue_.async(stopIndicator);
                       if (failed) self->mainQueue_.async(failed);
                       return finish();
                     }
                     // The set asks for each owner once: 30 templates by 2 teachers need 2 uuids.
                     std::set<std::string> owners;
                     for (const auto& t : result.value()) {
                       if (t.ownerUuid()) owners.insert(*t.ownerUuid());
                     }
                     // Held once: the owners' completion is copied on its way, the list is not.
                     auto templates = std::make_shared<Templates>(std::move(result.value()));
                     brenvoldkit::UserGroupApi::retrieve(
                         owners, postingTo<std::vector<UserGroupInfo>>(
                                     self->mainQueue_, [self, token, stopIndicator, finish, templates](auto infos) {
                                       if (!token.current()) return finish();
                                       self->storeTemplates(std::move(*templates), infos);
                                       if (stopIndicator) self->mainQueue_.async(stopIndicator);
                                       finish();
                                     }));
                   }));
}

void TeacherConsole::storeTemplates(std::vector<LessonTemplate> templates, const std::vector<UserGroupInfo>& owners) {
  // Every answered user with a uuid is kept: a later refresh finds its owner without asking again.
  for (const auto& info : owners) {
    if (info.uuid) ownerCache_[*info.uuid] = ownerRecord(info);
  }
  for (auto& t : templates) {
    if (!t.ownerUuid()) continue;
    // Looks in the whole cache, not just in this answer, so an owner known from before is still
    // found when the lookup leaves it out.
    auto owner = ownerCache_.find(*t.ownerUuid());
    t.setOwner(owner != ownerCache_.end() ? brenvoldkit::SharedValue<User>(owner->second) : std::nullopt);
  }
  sortByName(templates);
  allLessonTemplates_ = std::move(templates);
  ++lessonTemplatesChanges_;
}

// Puts one newly read template into the list. completion gets the stored template, or nullopt when
// the request failed, the list has no such template or the owner can't be found. With a cached
// owner it is called before this method returns, otherwise after the owner lookup.
void TeacherConsole::refreshLessonTemplate(brenvoldkit::Result<LessonTemplate> result,
                                           std::function<void(std::optional<LessonTemplate>)> completion) {
  platform::RunLoop::assertMainThread();
  auto finish = [completion = std::move(completion)](std::optional<LessonTemplate> stored) {
    if (completion) completion(std::move(stored));
  };
  if (!result) return finish(std::nullopt);
  LessonTemplate refreshed = std::move(result.value());
  const bool cached =
      std::find(allLessonTemplates_.begin(), allLessonTemplates_.end(), refreshed) != allLessonTemplates_.end();
  if (!cached || !refreshed.ownerUuid() || !sessionToken().current()) return finish(std::nullopt);

  auto owner = ownerCache_.find(*refreshed.ownerUuid());
  if (owner != ownerCache_.end()) {
    refreshed.setOwner(owner->second);
    replaceTemplate(refreshed);
    return finish(std::move(refreshed));
  }
  brenvoldkit::UserGroupApi::retrieve(
      {*refreshed.ownerUuid()},
      postingTo<std::vector<UserGroupInfo>>(
          mainQueue_, [self = shared_from_this(), token = sessionToken(), finish, refreshed](auto infos) mutable {
            if (infos.empty() || !token.current()) return finish(std::nullopt);
            auto user = ownerRecord(infos.front());
            // Only a record with a uuid can be cached; without one the template goes into the list
            // with the owner it came with.
            if (user->uuid) {
              refreshed.setOwner(user);
              self->ownerCache_[*user->uuid] = user;
            }
            // The list may have been reloaded while the owner was looked up: look the template up again.
            if (std::find(self->allLessonTemplates_.begin(), self->allLessonTemplates_.end(), refreshed) ==
                self->allLessonTemplates_.end()) {
              return finish(std::nullopt);
            }
            self->replaceTemplate(refreshed);
            finish(std::move(refreshed));
          }));
}

// The template must be in the list, as the slot is used without a test; both callers look it up
// first. The match is by LessonTemplate's ==, which has to hold across a rename for renamed to
// come out true.
void TeacherConsole::replaceTemplate(LessonTemplate refreshed) {
  auto slot = std::find(allLessonTemplates_.begin(), allLessonTemplates_.end(), refreshed);
  // Compared before the assignment, which overwrites the old name and moves from the new one.
  const bool renamed = slot->name() != refreshed.name();
  *slot = std::move(refreshed);
  if (renamed) sortByName(allLessonTemplates_);
  ++lessonTemplatesChanges_;
}

// completion must be set, as it is called without a test. Missing uuids are reported first, then a
// missing user.
void TeacherConsole::createLesson(const LessonTemplate& lessonTemplate, const brenvoldkit::Course& course,
                                  brenvoldkit::BrenvoldApi::Completion<LessonPtr> completion) {
  platform::RunLoop::assertMainThread();
  if (!hasUuid(lessonTemplate.uuid()) || !hasUuid(course.uuid)) {
    return mainQueue_.async([completion] { completion(brenvoldkit::ApiError::updateWithoutUuid()); });
  }
  const auto token = sessionToken();
  if (!token.current()) {
    return mainQueue_.async([completion] { completion(brenvoldkit::ApiError::noResultReceived()); });
  }
  auto lesson = std::make_shared<brenvoldkit::Lesson>();
  lesson->setTemplateUuid(lessonTemplate.uuid());
  lesson->setCourseUuid(course.uuid);
  lesson->setStatus(brenvoldkit::LessonStatus::preparation);
  // Template "Algebra" and course "7b" give "Algebra – 7b"; a missing name leaves its side empty.
  lesson->setName(lessonTemplate.name().value_or("") + " \u2013 " + course.name.value_or(""));
  // Answered after the user left: the failure, as before the request.
  auto answered = [token, completion = std::move(completion)](brenvoldkit::Result<LessonPtr> created) {
    if (!token.current()) return completion(brenvoldkit::ApiError::noResultReceived());
    completion(std::move(created));
  };
  brenvoldkit::LessonApi::create(lesson, postingTo<brenvoldkit::Result<LessonPtr>>(mainQueue_, std::move(answered)));
}

// Sends the action, then reads the lesson again, so completion gets the lesson as it is after the
// action, or nullptr when either step fails or the user has left.
void TeacherConsole::performLessonAction(const brenvoldkit::LessonAction& action, const brenvoldkit::Lesson& lesson,
                                         std::function<void(LessonPtr)> completion) {
  platform::RunLoop::assertMainThread();
  const auto token = sessionToken();
  if (!hasUuid(lesson.uuid()) || !token.current()) {
    return mainQueue_.async([completion = std::move(completion)] { completion(nullptr); });
  }
  // Copied, because the caller's lesson may be gone when the answers arrive.
  const std::string uuid = *lesson.uuid();
  // The callbacks capture the queue, not the console, so a running action does not keep the
  // console alive.
  brenvoldkit::LessonActionApi::create(
      action, uuid,
      postingTo<brenvoldkit::Result<brenvoldkit::LessonAction>>(
          mainQueue_, [&queue = mainQueue_, uuid, token, completion = std::move(completion)](auto sent) {
            if (!sent || !token.current()) return completion(nullptr);
            brenvoldkit::LessonApi::get(
                uuid, postingTo<brenvoldkit::Result<LessonPtr>>(queue, [token, completion](auto read) {
                  completion(read && token.current() ? read.value() : nullptr);
                }));
          }));
}

// The kind is tested first, so the error code is read only for an error of that kind.
bool isLessonOutsideTimetable(const brenvoldkit::ApiError& error) {
  return error.kind() == brenvoldkit::ApiError::Kind::brenvoldException &&
         error.errorCode() == brenvoldkit::BrenvoldException::ErrorCode::lessonOutsideTimetable;
}

}  // namespace brenvold
