// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kit/core/BrenvoldApi.h"
#include "kit/education/Lesson.h"
#include "kit/education/LessonTemplate.h"

namespace brenvoldkit {

/// Sends lesson content to the endpoint of its kind: a lesson through LessonApi, a template
/// through LessonTemplateApi, with their failure shapes. Holds the lesson itself (shared) or its
/// own copy of the template, and keeps nothing of the server's answer.
class LessonContentHandler {
 public:
  using ContentCompletion = BrenvoldApi::Completion<std::shared_ptr<LessonContent>>;

  explicit LessonContentHandler(std::shared_ptr<Lesson> lesson) : content_(std::move(lesson)) {}
  explicit LessonContentHandler(LessonTemplate lessonTemplate) : content_(std::move(lessonTemplate)) {}

  /// A template gives a handler with a copy of it, a lesson one with that same lesson, anything
  /// else no handler.
  static std::optional<LessonContentHandler> fromLessonContent(const std::shared_ptr<LessonContent>& content);

  /// The lesson held, or nullptr for a template.
  std::shared_ptr<Lesson> lesson() const;
  /// The template held, or nullptr for a lesson.
  const LessonTemplate* lessonTemplate() const { return std::get_if<LessonTemplate>(&content_); }

  /// POST; on success the stored content, newly decoded (never the object that was sent).
  void create(ContentCompletion completion) const;
  /// PUT; content without uuid: updateWithoutUuid, nothing sent.
  void update(ContentCompletion completion) const;
  /// DELETE; content without uuid: updateWithoutUuid, nothing sent.
  void delete_(BrenvoldApi::Completion<std::string> completion) const;

 private:
  std::variant<std::shared_ptr<Lesson>, LessonTemplate> content_;
};

}  // namespace brenvoldkit
