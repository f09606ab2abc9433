// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/core/BrenvoldApi.h"
#include "kit/core/Filter.h"
#include "kit/education/Lesson.h"

namespace brenvoldkit {

/// The server's lesson collection under "/education/lessons". Completions run once, on the URL
/// session's queue, or at once on the caller's thread when nothing was sent (updateWithoutUuid,
/// invalidEndpoint, serializationError).
///
/// The server's "lesson outside the timetable" (3222) reaches callers in three shapes: `update`
/// reports brenvoldException itself, `get` and the deletes report deserializationError carrying
/// it, and `create` and `getLessons` do not look at the envelope's errors.
class LessonApi {
 public:
  static constexpr const char* kPath = "/education/lessons";
  using LessonPtr = std::shared_ptr<Lesson>;
  template <class T>
  using Completion = BrenvoldApi::Completion<T>;

  /// GET; the query item "filter" only when a filter is given. The envelope's results in the
  /// server's order, an empty list without "results".
  static void getLessons(const std::shared_ptr<Filter>& filter, Completion<std::vector<LessonPtr>> completion);
  /// GET of one lesson; every unusable answer is a deserializationError carrying the reason.
  static void get(const std::string& lessonUuid, Completion<LessonPtr> completion);
  /// POST; the lesson as the server stored it (a new object).
  static void create(const LessonPtr& lesson, Completion<LessonPtr> completion);
  /// PUT of the lesson to its uuid; noDataReceived, brenvoldException and noResultReceived come
  /// as they are. A lesson without uuid: updateWithoutUuid.
  static void update(const LessonPtr& lesson, Completion<LessonPtr> completion);
  /// DELETE of the lesson's uuid; the first result as text. A lesson without uuid: updateWithoutUuid.
  static void delete_(const LessonPtr& lesson, Completion<std::string> completion);
  static void delete_(const std::string& lessonUuid, Completion<std::string> completion);

  /// kPath + "/" + the uuid as one path segment.
  static std::string itemPath(const std::string& lessonUuid);
};

}  // namespace brenvoldkit
