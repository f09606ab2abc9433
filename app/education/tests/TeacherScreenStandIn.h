// SPDX-License-Identifier: Apache-2.0
#pragma once

// A stand-in for the teacher screen, which embeds the lesson-profile list and opens the editor for
// it: what the profile screens need of it, so that tests (and the program, while the teacher
// screen is not registered) reach them the way the teacher will.

#include <memory>
#include <optional>

#include "app/education/LessonTemplateViewController.h"
#include "app/education/LessonTemplatesViewController.h"
#include "app/education/TeacherConsole.h"
#include "kit/education/LessonTemplate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace brenvold::educationtest {

// Hosts the lesson-template list as a child screen and plays the three roles the list needs:
// delegate, data source and opener of the editor. Choosing, reloading and opening come in through
// those interfaces, and the console does the fetching. The editor reports back through its close
// and cancel callbacks, which redraw the list and, after an edit, fetch the templates first. The
// public fields record what happened, for tests to read. An instance must be owned by a
// shared_ptr, since the list and the callbacks get pointers derived from it.
class TeacherScreenStandIn : public platform::ui::ViewController,
                             public LessonTemplatesViewControllerDelegate,
                             public LessonTemplatesViewControllerDataSource,
                             public LessonTemplateEditorOpener {
 public:
  explicit TeacherScreenStandIn(std::shared_ptr<TeacherConsole> console) : console_(std::move(console)) {}

  std::shared_ptr<LessonTemplatesViewController> list;
  std::optional<brenvoldkit::LessonTemplate> selectedLessonTemplate;
  /// The editor models handed out, last one last.
  std::vector<std::shared_ptr<LessonTemplateDataController>> editorModels;
  // Counts reloads that completed while this screen was alive, including the first one from
  // viewDidLoad, not the calls made.
  int templateReloads = 0;

  void viewDidLoad() override {
    setTitle("Prepare lesson");
    list = std::make_shared<LessonTemplatesViewController>(console_);
    // The wiring is done here and not in the constructor, where shared_from_this() has no owner to
    // share yet.
    const auto self = std::static_pointer_cast<TeacherScreenStandIn>(shared_from_this());
    list->setDelegate(std::static_pointer_cast<LessonTemplatesViewControllerDelegate>(self));
    list->setDataSource(std::static_pointer_cast<LessonTemplatesViewControllerDataSource>(self));
    list->setTeacherViewController(std::static_pointer_cast<LessonTemplateEditorOpener>(self));
    // Containment order: the child is registered first, then its view is sized and added, and the
    // child is told last, when it is fully in place.
    addChildViewController(list);
    list->view()->setFrame(view()->bounds());
    view()->addSubview(list->view());
    list->didMoveToParentViewController(self);
    reloadLessonTemplates({});
  }

  void setSelectedLessonTemplate(std::optional<brenvoldkit::LessonTemplate> lessonTemplate) override {
    selectedLessonTemplate = std::move(lessonTemplate);
  }

  void reloadLessonTemplates(std::function<void()> completion) override {
    // Held weakly so that a running reload doesn't keep a closed screen alive; if the screen is
    // gone, the completion isn't called either.
    const std::weak_ptr<ViewController> weak = weak_from_this();
    console_->reloadLessonTemplates({}, [weak, completion] {
      auto self = std::static_pointer_cast<TeacherScreenStandIn>(weak.lock());
      if (!self) return;
      ++self->templateReloads;
      // The selection is dropped before the list redraws, so the list can't mark a template chosen
      // from the old set. The caller's completion runs last and sees the new state.
      self->selectedLessonTemplate.reset();
      self->list->reloadList();
      if (completion) completion();
    });
  }

  void openLessonTemplateEditor(const brenvoldkit::LessonTemplate& lessonTemplate, ViewMode mode) override {
    auto storyboard = platform::ui::Storyboard::storyboardWithName(LessonTemplateViewController::kStoryboard);
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        storyboard ? storyboard->instantiateInitialViewController() : nullptr);
    auto editor = navigation ? std::dynamic_pointer_cast<LessonTemplateViewController>(navigation->topViewController())
                             : nullptr;
    // Without the editor scene nothing is presented and no model is recorded, so editorModels
    // grows just for editors that are shown.
    if (!editor) return;
    auto model = LessonTemplateDataController::make(console_, lessonTemplate, mode);
    editorModels.push_back(model);
    editor->setDataController(model);
    const std::weak_ptr<ViewController> weak = weak_from_this();
    // The model is captured to be asked on closing whether it was edited; the screen is captured
    // weakly. An edited template needs a new fetch, an unedited one just a redraw.
    editor->onClose = [weak, model](const auto&) {
      auto self = std::static_pointer_cast<TeacherScreenStandIn>(weak.lock());
      if (!self) return;
      if (model->hasBeenEdited()) {
        self->reloadLessonTemplates([weak] {
          if (auto shown = std::static_pointer_cast<TeacherScreenStandIn>(weak.lock())) shown->list->reloadList();
        });
      } else {
        self->list->reloadList();
      }
    };
    // Cancelling saves nothing, so the list is redrawn without asking the console again.
    editor->onCancel = [weak] {
      if (auto self = std::static_pointer_cast<TeacherScreenStandIn>(weak.lock())) self->list->reloadList();
    };
    present(navigation, true);
  }

  /// Makes the stand-in the initial scene of "Manage Lessons" when that storyboard has none (the
  /// teacher screen is not registered), over the process's teacher console.
  static void routeIfMissing() {
    const auto storyboard = platform::ui::Storyboard::storyboardWithName("Manage Lessons");
    // Tries to build the initial scene to learn whether one is registered, so a real teacher
    // screen takes precedence and a second call changes nothing.
    if (storyboard && storyboard->instantiateInitialViewController()) return;
    // Each instantiation makes a new screen, but all of them work on the one shared console.
    platform::ui::Storyboard::registerInitialScene("Manage Lessons", [] {
      return std::make_shared<platform::ui::NavigationController>(
          std::make_shared<TeacherScreenStandIn>(TeacherConsole::shared()));
    });
  }

 private:
  std::shared_ptr<TeacherConsole> console_;
};

}  // namespace brenvold::educationtest
