// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

namespace brenvoldkit {
class LessonContent;
}

namespace brenvold {

class LessonTemplateDataController;

/// What the lesson content editor (the top screen of the storyboard "Lesson Template Details")
/// takes from the screen that opens it: the editing model and what to do when it closes after
/// Done or Cancel. The editor screen implements it.
class LessonContentEditor {
 public:
  static constexpr const char* kStoryboardName = "Lesson Template Details";

  virtual ~LessonContentEditor() = default;
  virtual std::shared_ptr<LessonTemplateDataController> dataController() const = 0;
  virtual void setDataController(std::shared_ptr<LessonTemplateDataController> dataController) = 0;
  /// Runs after the editor closed with Done, with the content the server saved.
  virtual void setOnClose(std::function<void(std::shared_ptr<brenvoldkit::LessonContent>)> onClose) = 0;
  /// Runs after the editor closed with Cancel.
  virtual void setOnCancel(std::function<void()> onCancel) = 0;
};

}  // namespace brenvold
