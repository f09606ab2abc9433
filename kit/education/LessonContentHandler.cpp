// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonContentHandler.h"

#include "kit/education/LessonApi.h"
#include "kit/education/LessonTemplateApi.h"

namespace brenvoldkit {

namespace {

using ContentResult = Result<std::shared_ptr<LessonContent>>;

// Wraps a content completion so that LessonApi can call it with a lesson. An error passes through
// unchanged, which keeps LessonApi's failure shapes visible to the caller. On success only the
// pointer is converted to the interface type, and the lesson itself is not copied.
LessonApi::Completion<LessonApi::LessonPtr> asContent(LessonContentHandler::ContentCompletion completion) {
  return [completion = std::move(completion)](Result<LessonApi::LessonPtr> result) {
    if (!result) return completion(ContentResult::failure(result.error()));
    completion(ContentResult::success(std::move(result).value()));
  };
}

// The template counterpart of asContent. A template arrives as a value, so it is moved into a new
// shared object that the caller receives.
LessonTemplateApi::Completion<LessonTemplate> templateAsContent(LessonContentHandler::ContentCompletion completion) {
  return [completion = std::move(completion)](Result<LessonTemplate> result) {
    if (!result) return completion(ContentResult::failure(result.error()));
    completion(ContentResult::success(std::make_shared<LessonTemplate>(std::move(result).value())));
  };
}

}  // namespace

std::optional<LessonContentHandler> LessonContentHandler::fromLessonContent(
    const std::shared_ptr<LessonContent>& content) {
  // The cast gives null for another type and for null content alike, so null content fails both
  // casts and ends as std::nullopt.
  if (auto lessonTemplate = std::dynamic_pointer_cast<LessonTemplate>(content)) {
    // Copies the template: later edits to `content` do not reach this handler, whereas for a
    // lesson they do.
    return LessonContentHandler(*lessonTemplate);
  }
  if (auto lesson = std::dynamic_pointer_cast<Lesson>(content)) return LessonContentHandler(std::move(lesson));
  return std::nullopt;
}

std::shared_ptr<Lesson> LessonContentHandler::lesson() const {
  if (auto lesson = std::get_if<std::shared_ptr<Lesson>>(&content_)) return *lesson;
  return nullptr;
}

void LessonContentHandler::create(ContentCompletion completion) const {
  // The return ends the method after the lesson request, so the template branch below does not run
  // as well.
  if (auto lesson = this->lesson()) return LessonApi::create(lesson, asContent(std::move(completion)));
  LessonTemplateApi::create(*lessonTemplate(), templateAsContent(std::move(completion)));
}

void LessonContentHandler::update(ContentCompletion completion) const {
  // The uuid check is left to the API classes, whose updateWithoutUuid comes back through the
  // adapter.
  if (auto lesson = this->lesson()) return LessonApi::update(lesson, asContent(std::move(completion)));
  LessonTemplateApi::update(*lessonTemplate(), templateAsContent(std::move(completion)));
}

void LessonContentHandler::delete_(BrenvoldApi::Completion<std::string> completion) const {
  // No adapter is needed, as both kinds answer a delete with text.
  if (auto lesson = this->lesson()) return LessonApi::delete_(lesson, std::move(completion));
  LessonTemplateApi::delete_(*lessonTemplate(), std::move(completion));
}

}  // namespace brenvoldkit
