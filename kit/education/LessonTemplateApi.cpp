// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonTemplateApi.h"

#include "platform/foundation/PercentEncoding.h"

namespace brenvoldkit {

// Maps each operation on lesson templates to one BrenvoldApi call, on the collection path or on an
// item path whose uuid is percent-encoded here. Templates come by reference, so there is no null
// case as with lessons; update and delete check only the uuid, and without one they complete with
// a failure before anything is sent. The delete by template ends in the delete by uuid, so both
// use the same path.
std::string LessonTemplateApi::itemPath(const std::string& lessonTemplateUuid) {
  return std::string(kPath) + "/" + platform::percentEncodePathSegment(lessonTemplateUuid);
}

void LessonTemplateApi::getLessonTemplates(const std::shared_ptr<Filter>& filter,
                                           Completion<std::vector<LessonTemplate>> completion) {
  BrenvoldApi::getResults<LessonTemplate>(kPath, filter, std::nullopt, std::move(completion));
}

void LessonTemplateApi::get(const std::string& lessonTemplateUuid, Completion<LessonTemplate> completion) {
  BrenvoldApi::getResultFromEndpoint<LessonTemplate>(itemPath(lessonTemplateUuid), std::move(completion));
}

void LessonTemplateApi::create(const LessonTemplate& lessonTemplate, Completion<LessonTemplate> completion) {
  // A template without uuid is accepted here, since the request goes to the collection and not to
  // an item.
  BrenvoldApi::postToEndpoint<LessonTemplate>(lessonTemplate, kPath, std::move(completion));
}

void LessonTemplateApi::update(const LessonTemplate& lessonTemplate, Completion<LessonTemplate> completion) {
  if (!lessonTemplate.uuid()) return completion(Result<LessonTemplate>::failure(ApiError::updateWithoutUuid()));
  // The collection path and the unencoded uuid are passed separately, not joined by itemPath.
  BrenvoldApi::putToEndpoint<LessonTemplate>(lessonTemplate, kPath, *lessonTemplate.uuid(), std::move(completion));
}

void LessonTemplateApi::delete_(const LessonTemplate& lessonTemplate, Completion<std::string> completion) {
  // This check has to precede the dereference of the optional uuid in the next step.
  if (!lessonTemplate.uuid()) return completion(Result<std::string>::failure(ApiError::updateWithoutUuid()));
  delete_(*lessonTemplate.uuid(), std::move(completion));
}

void LessonTemplateApi::delete_(const std::string& lessonTemplateUuid, Completion<std::string> completion) {
  BrenvoldApi::deleteAtEndpoint(itemPath(lessonTemplateUuid), std::move(completion));
}

}  // namespace brenvoldkit
