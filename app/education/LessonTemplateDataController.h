// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/components/DataSource.h"
#include "app/components/SectionCellHooks.h"
#include "app/education/RestrictionItem.h"
#include "app/education/SystemAppsDataSource.h"
#include "app/education/VppAndNativeAppsDataSource.h"
#include "app/education/WeblinksDataSource.h"
#include "kit/core/Result.h"
#include "kit/education/Lesson.h"
#include "kit/education/LessonContent.h"
#include "kit/education/LessonTemplate.h"

namespace brenvold {

class AppVersionModel;
class TeacherConsole;

/// How the lesson content editor shows its content.
enum class ViewMode { edit, create, readOnly };

/// Told when the editing model's validity changed.
class ChangeObserver {
 public:
  virtual ~ChangeObserver() = default;
  virtual void validityDidChange() = 0;
};

/// The model behind the lesson content editor: one lesson template or the running lesson, each a
/// copy of its own, so that the opener's record changes only by what a save gives back (a
/// cancelled edit reaches nobody); presented as the lists of apps, system apps, web links and
/// restriction switches, a name with its validity, the three app sources of the picker (made on
/// first use) and the save to the server.
///
/// Main thread only; the save's answer is moved to the console's main queue.
class LessonTemplateDataController : public EditObserver,
                                     public std::enable_shared_from_this<LessonTemplateDataController> {
 public:
  using ContentPtr = std::shared_ptr<brenvoldkit::LessonContent>;
  using SaveCompletion = std::function<void(brenvoldkit::Result<ContentPtr>)>;
  using Versions = ArrayDataSource<std::shared_ptr<AppVersionModel>>;
  using SystemApps = ArrayDataSource<std::shared_ptr<brenvoldkit::IosSystemAppItem>>;
  using Restrictions = ArrayDataSource<std::shared_ptr<RestrictionItem>>;

  static std::shared_ptr<LessonTemplateDataController> make(std::shared_ptr<TeacherConsole> console,
                                                            brenvoldkit::LessonTemplate lessonTemplate,
                                                            ViewMode viewMode);
  static std::shared_ptr<LessonTemplateDataController> make(std::shared_ptr<TeacherConsole> console,
                                                            const std::shared_ptr<brenvoldkit::Lesson>& lesson,
                                                            ViewMode viewMode);
  ~LessonTemplateDataController() override;

  ViewMode viewMode() const { return viewMode_; }
  const std::shared_ptr<TeacherConsole>& console() const { return console_; }
  void setObserver(std::weak_ptr<ChangeObserver> observer) { observer_ = std::move(observer); }

  /// The content's apps that the device's catalogue has a release version of, in content order.
  const std::shared_ptr<Versions>& apps() const { return apps_; }
  /// The cached system apps that the content lists, in the cache's order.
  const std::shared_ptr<SystemApps>& systemApps() const { return systemApps_; }
  const std::shared_ptr<Versions>& weblinks() const { return weblinks_; }
  /// The seven switches, bound to the content the model holds at the time of each use.
  const std::shared_ptr<Restrictions>& restrictions() const { return restrictions_; }

  const ContentPtr& lessonContent() const { return lessonContent_; }
  /// Set by the editor's cells and the picker's selections; never reset.
  bool hasBeenEdited() const { return hasBeenEdited_; }
  void didEdit() override { hasBeenEdited_ = true; }

  std::shared_ptr<VppAndNativeAppsDataSource> vppAndNativeAppsDataSource();
  std::shared_ptr<WeblinksDataSource> weblinksDataSource();
  std::shared_ptr<SystemAppsDataSource> systemAppsDataSource();

  /// The name has at least one character (untrimmed).
  bool isValid() const { return isValid_; }
  /// The name row's change: the content's name, then the validity (the observer hears a change).
  void setName(std::string name);

  /// Edit sends the content to its uuid, create sends it as new; read-only does nothing and never
  /// calls back. The completion runs on the main queue with the saved content, which from then on
  /// is the content the model edits, or with the failure (content and edits as they were). Editing
  /// a content without uuid fails with updateWithoutUuid, and nothing is sent. An answer that comes
  /// after the teacher left is dropped: nothing is stored and the completion does not run.
  virtual void save(SaveCompletion completion);
  virtual void reloadApps();
  virtual void reloadWeblinks();
  virtual void reloadSystemApps();
  /// A web link's catalogue version: from the device's catalogue, else from the web links this
  /// device created, else from the rows the web-link source loaded so far (kept among the created
  /// ones, or removed there when none).
  virtual std::shared_ptr<AppVersionModel> weblinkModel(const std::string& uuid);

 protected:
  LessonTemplateDataController(std::shared_ptr<TeacherConsole> console, ContentPtr content, ViewMode viewMode);

 private:
  static std::shared_ptr<LessonTemplateDataController> setUp(std::shared_ptr<LessonTemplateDataController> model);
  void setValid(bool valid);
  using UuidListReader = const std::vector<std::string>& (brenvoldkit::LessonContent::*)() const;
  using UuidListWriter = void (brenvoldkit::LessonContent::*)(std::vector<std::string>);
  /// A binding of one uuid list of the content the model holds, with what rebuilds its editor list.
  AppsDataSource::Data uuidList(UuidListReader read, UuidListWriter write,
                                void (LessonTemplateDataController::*rebuild)());

  std::shared_ptr<TeacherConsole> console_;
  ViewMode viewMode_;
  std::weak_ptr<ChangeObserver> observer_;
  std::shared_ptr<Versions> apps_ = std::make_shared<Versions>();
  std::shared_ptr<SystemApps> systemApps_ = std::make_shared<SystemApps>();
  std::shared_ptr<Versions> weblinks_ = std::make_shared<Versions>();
  std::shared_ptr<Restrictions> restrictions_ = std::make_shared<Restrictions>();
  ContentPtr lessonContent_;
  bool hasBeenEdited_ = false;
  std::shared_ptr<VppAndNativeAppsDataSource> vppAndNativeAppsDataSource_;
  std::shared_ptr<WeblinksDataSource> weblinksDataSource_;
  std::shared_ptr<SystemAppsDataSource> systemAppsDataSource_;
  bool isValid_ = false;
};

}  // namespace brenvold
