// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonApi.h"

#include "kit/core/JsonCodingError.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvoldkit {

// Maps each lesson operation to one BrenvoldApi call on the collection path or on the path of a
// single item, and moves the completion along so that the answer goes straight to the caller.
// Operations that take a lesson object check it first; a failed check completes with a failure at
// once and sends nothing. The delete by lesson goes through the delete by uuid, which like the
// single GET gets its path here, where the uuid is percent-encoded so that a "/" in it cannot add
// a path segment.
std::string LessonApi::itemPath(const std::string& lessonUuid) {
  return std::string(kPath) + "/" + platform::percentEncodePathSegment(lessonUuid);
}

void LessonApi::getLessons(const std::shared_ptr<Filter>& filter, Completion<std::vector<LessonPtr>> completion) {
  BrenvoldApi::getResults<LessonPtr>(kPath, filter, std::nullopt, std::move(completion));
}

void LessonApi::get(const std::string& lessonUuid, Completion<LessonPtr> completion) {
  BrenvoldApi::getResultFromEndpoint<LessonPtr>(itemPath(lessonUuid), std::move(completion));
}

void LessonApi::create(const LessonPtr& lesson, Completion<LessonPtr> completion) {
  // Only the pointer is checked: a new lesson may come without a uuid.
  if (!lesson) {
    return completion(Result<LessonPtr>::failure(ApiError::serializationError(JsonCodingError::encoding("no lesson"))));
  }
  BrenvoldApi::postToEndpoint<LessonPtr>(lesson, kPath, std::move(completion));
}

void LessonApi::update(const LessonPtr& lesson, Completion<LessonPtr> completion) {
  // The null test has to come first, since the uuid is read through the pointer. A null lesson
  // gives the same error as one without uuid.
  if (!lesson || !lesson->uuid()) return completion(Result<LessonPtr>::failure(ApiError::updateWithoutUuid()));
  // The uuid is handed over unencoded and apart from the collection path, unlike in the calls that
  // use itemPath.
  BrenvoldApi::putToEndpoint<LessonPtr>(lesson, kPath, *lesson->uuid(), std::move(completion));
}

void LessonApi::delete_(const LessonPtr& lesson, Completion<std::string> completion) {
  if (!lesson || !lesson->uuid()) return completion(Result<std::string>::failure(ApiError::updateWithoutUuid()));
  delete_(*lesson->uuid(), std::move(completion));
}

void LessonApi::delete_(const std::string& lessonUuid, Completion<std::string> completion) {
  BrenvoldApi::deleteAtEndpoint(itemPath(lessonUuid), std::move(completion));
}

}  // namespace brenvoldkit
