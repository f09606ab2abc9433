// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonProfileScenes.h"

#include "app/education/AddItemCell.h"
#include "app/education/AppItemCell.h"
#include "app/education/AppSelectionCell.h"
#include "app/education/CellNib.h"
#include "app/education/CreateWeblinkTableViewController.h"
#include "app/education/ExamItemCell.h"
#include "app/education/LessonTemplateAppsViewController.h"
#include "app/education/LessonTemplateCellMorePopoverController.h"
#include "app/education/LessonTemplateCollectionViewCell.h"
#include "app/education/LessonTemplatePreviewAppCell.h"
#include "app/education/LessonTemplateSectionHeaderView.h"
#include "app/education/LessonTemplateViewController.h"
#include "app/education/LessonTemplatesViewController.h"
#include "app/education/NoContentButtonCell.h"
#include "app/education/NoContentCell.h"
#include "app/education/RestrictionItemCell.h"
#include "app/education/SystemAppItemCell.h"
#include "app/education/TeacherConsole.h"
#include "app/education/TextInputCell.h"
#include "app/education/WebsiteItemCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

namespace {

// Registers what the lesson-profile screens need: the interface files of their cells, then scenes
// and segues in two storyboards. The teacher storyboard holds the templates list and its popover
// menu. The editor's storyboard forms a chain, in which the editor pushes the app selection and
// that opens the web link form as a modal screen. Only the list and the web link form take a
// console, fetched when each is made.
constexpr const char* kTeacherStoryboard = "Manage Lessons";
// The teacher screen's embed segue in EducationScenes.cpp finds the list by this name and the
// storyboard name above, both written out there again, so a change has to be made in both places.
constexpr const char* kListScene = "LessonTemplatesViewController";
constexpr const char* kMenuScene = "LessonTemplateCellMorePopoverController";

}  // namespace

// Each call passes only the class, so a further cell class of these screens needs just one more
// line here.
void registerLessonProfileNibs() {
  registerViewNib<LessonTemplateCollectionViewCell>();
  registerViewNib<LessonTemplatePreviewAppCell>();
  registerViewNib<AppItemCell>();
  registerViewNib<WebsiteItemCell>();
  registerViewNib<SystemAppItemCell>();
  registerViewNib<RestrictionItemCell>();
  registerViewNib<ExamItemCell>();
  registerViewNib<TextInputCell>();
  registerViewNib<AddItemCell>();
  registerViewNib<NoContentButtonCell>();
  registerViewNib<NoContentCell>();
  // A section header and not a cell: CustomizedAdapter also registers this class with its
  // collection view, as a supplementary view.
  registerViewNib<LessonTemplateSectionHeaderView>();
  registerViewNib<AppSelectionCell>();
}

// Lambdas that need `console` copy it, since they run after this function has returned.
void registerLessonProfileScenes(const std::function<std::shared_ptr<TeacherConsole>()>& console) {
  using platform::ui::NavigationController;
  using platform::ui::SegueKind;
  using platform::ui::Storyboard;

  // Comes first, so the interface files are in place before a scene that shows these cells can be
  // made.
  registerLessonProfileNibs();
  Storyboard::registerScene(kTeacherStoryboard, kListScene,
                            [console] { return std::make_shared<LessonTemplatesViewController>(console()); });
  Storyboard::registerScene(kTeacherStoryboard, kMenuScene,
                            [] { return std::make_shared<LessonTemplateCellMorePopoverController>(); });
  // The popover takes its screen from the scene registered just above, which keeps the making of
  // the menu in one place.
  Storyboard::registerSegue<LessonTemplatesViewController>(
      LessonTemplatesViewController::kShowMorePopoverSegue,
      {SegueKind::popover, Storyboard::sceneFactory(kTeacherStoryboard, kMenuScene)});

  // The editor is made without an editing model. The screen that opens it hands one over through
  // LessonContentEditor::setDataController.
  Storyboard::registerInitialScene(LessonTemplateViewController::kStoryboard, [] {
    return std::make_shared<NavigationController>(std::make_shared<LessonTemplateViewController>());
  });
  // Pushes onto the navigation controller that the initial scene puts around the editor.
  Storyboard::registerSegue<LessonTemplateViewController>(
      LessonTemplateViewController::kAppSelectionSegue,
      {SegueKind::push, [] { return std::make_shared<LessonTemplateAppsViewController>(); }});
  // The form is modal and so brings its own navigation controller. Its console is asked for when
  // the form opens, not when the editor did.
  Storyboard::registerSegue<LessonTemplateAppsViewController>(
      LessonTemplateAppsViewController::kCreateWeblinkSegue,
      {SegueKind::modal, [console] {
         return std::make_shared<NavigationController>(std::make_shared<CreateWeblinkTableViewController>(console()));
       }});
}

}  // namespace brenvold
