// SPDX-License-Identifier: Apache-2.0
#include "kit/education/Lesson.h"

namespace brenvoldkit {

Lesson::Lesson() {
  type_ = LessonType::regular;
  allowCamera_ = true;
}

std::vector<std::string> Lesson::studentsIn(StudentStatus wanted) const {
  std::vector<std::string> out;
  for (const auto& [student, status] : students_) {
    if (status == wanted) out.push_back(student);
  }
  return out;
}

std::vector<std::string> Lesson::activeStudents() const { return studentsIn(StudentStatus::active); }
std::vector<std::string> Lesson::inactiveStudents() const { return studentsIn(StudentStatus::inactive); }

std::shared_ptr<Lesson> Lesson::copy() const {
  auto lesson = std::make_shared<Lesson>();
  lesson->copyPresetFrom(*this);
  return lesson;
}

platform::DecodeResult<std::shared_ptr<Lesson>> Lesson::fromJson(const platform::Json& json, const std::string& path) {
  auto l = std::make_shared<Lesson>();
  platform::JsonObjectReader r(json, path);
  r.optional("uuid", l->uuid_);
  l->readContentFields(r);
  r.optional("ownerUuid", l->ownerUuid_).optional("organizationUuid", l->organizationUuid_);
  r.optional("templateUuid", l->templateUuid_).required("status", l->status_);
  r.optional("desiredEndTime", l->desiredEndTime_).optional("startTime", l->startTime_).optional("stopTime", l->stopTime_);
  r.optional("courseUuid", l->courseUuid_).required("students", l->students_);
  r.optional("modifiedBy", l->modifiedBy_).optional("createdBy", l->createdBy_);
  r.optional("creationDate", l->creationDate_).optional("modificationDate", l->modificationDate_);
  r.required("studentInformation", l->studentInformation_).required("missingLicenses", l->missingLicenses_);
  r.required("generalLessonProblems", l->generalLessonProblems_);
  return r.finish(std::move(l));
}

platform::Json Lesson::toJson() const {
  platform::JsonObjectWriter w;
  w.set("uuid", uuid_);
  writeNameAndLists(w);
  w.set("ownerUuid", ownerUuid_).set("organizationUuid", organizationUuid_).set("templateUuid", templateUuid_);
  w.set("status", status_);
  w.set("desiredEndTime", desiredEndTime_).set("startTime", startTime_).set("stopTime", stopTime_);
  w.set("courseUuid", courseUuid_).set("students", students_);
  w.set("modifiedBy", modifiedBy_).set("createdBy", createdBy_);
  w.set("creationDate", creationDate_).set("modificationDate", modificationDate_);
  writeSwitches(w);
  w.set("studentInformation", studentInformation_).set("missingLicenses", missingLicenses_);
  w.set("generalLessonProblems", generalLessonProblems_);
  return w.take();
}

}  // namespace brenvoldkit
