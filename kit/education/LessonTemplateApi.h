// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/core/BrenvoldApi.h"
#include "kit/core/Filter.h"
#include "kit/education/LessonTemplate.h"

namespace brenvoldkit {

/// The server's lesson templates under "/education/lesson/templates". Failures per verb as for
/// the lessons: the single GET and the deletes wrap every unusable answer in
/// deserializationError, the PUT reports noDataReceived, brenvoldException and noResultReceived
/// as they are, the POST and the list do not look at the envelope's errors.
class LessonTemplateApi {
 public:
  static constexpr const char* kPath = "/education/lesson/templates";
  template <class T>
  using Completion = BrenvoldApi::Completion<T>;

  static void getLessonTemplates(const std::shared_ptr<Filter>& filter,
                                 Completion<std::vector<LessonTemplate>> completion);
  static void get(const std::string& lessonTemplateUuid, Completion<LessonTemplate> completion);
  static void create(const LessonTemplate& lessonTemplate, Completion<LessonTemplate> completion);
  /// A template without uuid: updateWithoutUuid, nothing sent.
  static void update(const LessonTemplate& lessonTemplate, Completion<LessonTemplate> completion);
  /// A template without uuid: updateWithoutUuid, nothing sent.
  static void delete_(const LessonTemplate& lessonTemplate, Completion<std::string> completion);
  static void delete_(const std::string& lessonTemplateUuid, Completion<std::string> completion);

  /// kPath + "/" + the uuid as one path segment.
  static std::string itemPath(const std::string& lessonTemplateUuid);
};

}  // namespace brenvoldkit
