// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/education/EducationSessionPort.h"
#include "app/session/UserSessionPart.h"
#include "kit/accounts/LessonScheduleSettings.h"
#include "kit/accounts/User.h"
#include "kit/accounts/UserGroupInfo.h"
#include "kit/catalog/IosSystemAppItem.h"
#include "kit/core/BrenvoldApi.h"
#include "kit/core/Result.h"
#include "kit/education/Course.h"
#include "kit/education/Lesson.h"
#include "kit/education/LessonAction.h"
#include "kit/education/LessonTemplate.h"
#include "platform/foundation/DispatchQueue.h"

namespace platform::ui {
class NavigationController;
}

namespace brenvold {

class AppVersionModel;

/// The one object through which the teacher's screens share the school's lesson schedule, the
/// system apps with their icons, the lesson templates with their owners and the web links the
/// lesson editor created, and the server steps several screens take (a lesson from a template,
/// a start or stop action).
///
/// Main thread only: the kit's answers are moved to the main queue before the console stores
/// them, and its completions run there, each exactly once. It is a part of one user's session,
/// over that user's session port, and everything it holds is that user's: when the user leaves
/// (`userLeft`) it forgets it all, answers to requests started before are not stored (their
/// completions get the failure value), and it sends nothing more.
class TeacherConsole final : public UserSessionPart, public std::enable_shared_from_this<TeacherConsole> {
 public:
  using SystemAppMap = std::map<std::string, std::shared_ptr<brenvoldkit::IosSystemAppItem>>;
  using LessonPtr = std::shared_ptr<brenvoldkit::Lesson>;

  /// A console over the user's session port. It loads nothing until a screen asks (the teacher
  /// screen's `loadSchoolData`).
  static std::shared_ptr<TeacherConsole> make(std::shared_ptr<EducationSessionPort> session,
                                              platform::DispatchQueue& mainQueue = platform::DispatchQueue::main());

  ~TeacherConsole() override;
  TeacherConsole(const TeacherConsole&) = delete;
  TeacherConsole& operator=(const TeacherConsole&) = delete;

  const std::shared_ptr<EducationSessionPort>& session() const { return session_; }
  platform::DispatchQueue& mainQueue() const { return mainQueue_; }
  /// The user's uuid; none without one.
  std::optional<std::string> currentUserUuid() const;
  /// The user's session: an answer is stored, and a request sent, only while it has not ended.
  UserLifetime::Token sessionToken() const;

  // --- What the console holds -------------------------------------------------------------------

  /// Bundle id → system app; none until the first successful load.
  const std::optional<SystemAppMap>& iosSystemAppCache() const { return iosSystemAppCache_; }
  std::shared_ptr<platform::ui::NavigationController> storedActiveLessonNavController() const {
    return storedActiveLessonNavController_.lock();
  }
  void setStoredActiveLessonNavController(const std::shared_ptr<platform::ui::NavigationController>& controller) {
    storedActiveLessonNavController_ = controller;
  }
  /// User uuid → a user with only uuid and name, which every template of that owner shares; grows
  /// while the user stays signed in.
  const std::map<std::string, std::shared_ptr<const brenvoldkit::User>>& ownerCache() const { return ownerCache_; }
  /// Every template the teacher may see, sorted by name (no name counts as ""), owners filled in.
  const std::vector<brenvoldkit::LessonTemplate>& allLessonTemplates() const { return allLessonTemplates_; }
  /// Counts the changes of `allLessonTemplates`: a list made of it is current while this stays.
  std::uint64_t lessonTemplatesChanges() const { return lessonTemplatesChanges_; }
  const std::optional<brenvoldkit::LessonScheduleSettings>& storedLessonScheduleSettings() const {
    return storedLessonScheduleSettings_;
  }
  /// App uuid → web link made or found by the lesson content editing model (it alone writes here).
  std::map<std::string, std::shared_ptr<AppVersionModel>>& createdWebLinks() { return createdWebLinks_; }

  /// The signed-in user's own templates, sorted by name; empty without a user uuid.
  std::vector<brenvoldkit::LessonTemplate> myLessonTemplates() const;
  /// Whether the template's owner is the signed-in user. No template, or no signed-in user uuid:
  /// false, so that a template without owner belongs to nobody.
  bool isOwnedByCurrentUser(const brenvoldkit::LessonTemplate* lessonTemplate) const;

  // --- Loads and server steps -------------------------------------------------------------------

  /// Loads the school's lesson schedule and its system apps where they are absent and no load of
  /// them is under way (each time the teacher screen loads).
  void loadSchoolData();

  /// Reads the school's schedule; the first record is kept. The completion gets it, or nothing
  /// when the answer failed or was empty (what was kept stays).
  void loadLessonScheduleSettings(std::function<void(std::optional<brenvoldkit::LessonScheduleSettings>)> completion);
  /// Reads the system apps, then asks the public lookup once for all their icons (an entry
  /// without artwork clears the icon). The completion gets the new map, or an empty one on failure
  /// (what was kept stays).
  void loadIosSystemApps(std::function<void(SystemAppMap)> completion);
  /// Reads every template and the names of their owners and replaces `allLessonTemplates`.
  /// `stopIndicator` (when given) is posted to the main queue after a success, and after a failure
  /// with `failed` (when given) behind it; the completion (when given) runs in both cases. Nothing
  /// but the completion runs for a user who has left.
  void reloadLessonTemplates(std::function<void()> stopIndicator, std::function<void()> completion,
                             std::function<void()> failed = nullptr);
  /// Puts a template that was read again in the place of the cached one with the same uuid,
  /// finding its owner's name; the list is sorted again when the name changed. The completion gets
  /// the stored template, or nothing when nothing was stored (a failed read, a template that is
  /// not cached or has no owner, an owner lookup without answer).
  void refreshLessonTemplate(brenvoldkit::Result<brenvoldkit::LessonTemplate> result,
                             std::function<void(std::optional<brenvoldkit::LessonTemplate>)> completion);
  /// Creates a lesson in preparation for the course, named "<template> – <course>", carrying the
  /// two uuids and nothing else of the template. A template or course without uuid: nothing is
  /// sent and the completion gets updateWithoutUuid; for a user who left, before the request or
  /// before its answer, it gets noResultReceived.
  void createLesson(const brenvoldkit::LessonTemplate& lessonTemplate, const brenvoldkit::Course& course,
                    brenvoldkit::BrenvoldApi::Completion<LessonPtr> completion);
  /// Sends the action, then reads the lesson again; the completion gets that lesson, or nothing
  /// when a step failed or the lesson has no uuid (then nothing is sent).
  void performLessonAction(const brenvoldkit::LessonAction& action, const brenvoldkit::Lesson& lesson,
                           std::function<void(LessonPtr)> completion);

  /// Forgets everything of the user; answers still on their way are not stored.
  void userLeft() override;

 private:
  TeacherConsole(std::shared_ptr<EducationSessionPort> session, platform::DispatchQueue& mainQueue);
  void storeTemplates(std::vector<brenvoldkit::LessonTemplate> templates,
                      const std::vector<brenvoldkit::UserGroupInfo>& owners);
  void replaceTemplate(brenvoldkit::LessonTemplate refreshed);

  std::shared_ptr<EducationSessionPort> session_;
  platform::DispatchQueue& mainQueue_;

  /// A load of `loadSchoolData` runs.
  bool scheduleLoading_ = false;
  bool systemAppsLoading_ = false;
  std::optional<SystemAppMap> iosSystemAppCache_;
  std::weak_ptr<platform::ui::NavigationController> storedActiveLessonNavController_;
  std::map<std::string, std::shared_ptr<const brenvoldkit::User>> ownerCache_;
  std::vector<brenvoldkit::LessonTemplate> allLessonTemplates_;
  std::uint64_t lessonTemplatesChanges_ = 0;
  std::optional<brenvoldkit::LessonScheduleSettings> storedLessonScheduleSettings_;
  std::map<std::string, std::shared_ptr<AppVersionModel>> createdWebLinks_;
};

/// Whether a failed lesson step was refused because the lesson lies outside the school's
/// timetable (the server's error 3222).
bool isLessonOutsideTimetable(const brenvoldkit::ApiError& error);

/// The token of the teacher whose console `console` is; a token of nobody without a console (work
/// guarded by it then runs as long as its screen lives).
inline UserLifetime::Token userToken(const std::shared_ptr<TeacherConsole>& console) {
  return console ? console->sessionToken() : UserLifetime::Token();
}

}  // namespace brenvold
