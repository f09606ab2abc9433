// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/education/EducationEnums.h"
#include "kit/education/LessonContent.h"
#include "kit/education/LessonStudent.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The server's record of one class period run on the students' devices. A lesson is shared:
/// holders keep a std::shared_ptr to one object and see each other's changes; it cannot be copied
/// by accident (`copy()` makes a fresh preset, `clone()` a second object with every field). Times
/// are milliseconds since 1970 UTC.
///
/// JSON: keys equal the field names; lessons travel as std::shared_ptr<Lesson> (decoding makes a
/// new one; a null pointer writes null). "appUuids", "iosSystemApps", "webLinkUuids", "status",
/// "students", "studentInformation", "missingLicenses" and "generalLessonProblems" are required
/// and always written; every other key is optional (absent or null: no value) and left out
/// without value. Decoding replaces the initial values, so an absent "allowCamera" gives no value.
class Lesson final : public LessonContentFields {
 public:
  using LessonStatus = brenvoldkit::LessonStatus;
  using StudentStatus = brenvoldkit::StudentStatus;
  using GeneralLessonProblem = brenvoldkit::GeneralLessonProblem;

  /// A lesson in preparation: type regular, camera allowed, the other switches without value.
  Lesson();
  Lesson& operator=(const Lesson&) = delete;

  LessonContentKind kind() const override { return LessonContentKind::lesson; }

  const std::optional<std::string>& uuid() const { return uuid_; }
  void setUuid(std::optional<std::string> value) { uuid_ = std::move(value); }
  const std::optional<std::string>& ownerUuid() const { return ownerUuid_; }
  void setOwnerUuid(std::optional<std::string> value) { ownerUuid_ = std::move(value); }
  const std::optional<std::string>& organizationUuid() const { return organizationUuid_; }
  void setOrganizationUuid(std::optional<std::string> value) { organizationUuid_ = std::move(value); }
  const std::optional<std::string>& templateUuid() const { return templateUuid_; }
  void setTemplateUuid(std::optional<std::string> value) { templateUuid_ = std::move(value); }
  LessonStatus status() const { return status_; }
  void setStatus(LessonStatus value) { status_ = value; }
  const std::optional<std::int64_t>& desiredEndTime() const { return desiredEndTime_; }
  void setDesiredEndTime(std::optional<std::int64_t> value) { desiredEndTime_ = value; }
  const std::optional<std::int64_t>& startTime() const { return startTime_; }
  void setStartTime(std::optional<std::int64_t> value) { startTime_ = value; }
  const std::optional<std::int64_t>& stopTime() const { return stopTime_; }
  void setStopTime(std::optional<std::int64_t> value) { stopTime_ = value; }
  const std::optional<std::string>& courseUuid() const { return courseUuid_; }
  void setCourseUuid(std::optional<std::string> value) { courseUuid_ = std::move(value); }
  /// Student user uuid → the student's state in this lesson.
  const std::map<std::string, StudentStatus>& students() const { return students_; }
  void setStudents(std::map<std::string, StudentStatus> value) { students_ = std::move(value); }
  const std::optional<std::string>& modifiedBy() const { return modifiedBy_; }
  void setModifiedBy(std::optional<std::string> value) { modifiedBy_ = std::move(value); }
  const std::optional<std::string>& createdBy() const { return createdBy_; }
  void setCreatedBy(std::optional<std::string> value) { createdBy_ = std::move(value); }
  const std::optional<std::int64_t>& creationDate() const { return creationDate_; }
  void setCreationDate(std::optional<std::int64_t> value) { creationDate_ = value; }
  const std::optional<std::int64_t>& modificationDate() const { return modificationDate_; }
  void setModificationDate(std::optional<std::int64_t> value) { modificationDate_ = value; }
  /// Student user uuid → what the server reports about the student.
  const std::map<std::string, LessonStudent>& studentInformation() const { return studentInformation_; }
  void setStudentInformation(std::map<std::string, LessonStudent> value) { studentInformation_ = std::move(value); }
  const std::map<std::string, std::int64_t>& missingLicenses() const { return missingLicenses_; }
  void setMissingLicenses(std::map<std::string, std::int64_t> value) { missingLicenses_ = std::move(value); }
  const std::vector<GeneralLessonProblem>& generalLessonProblems() const { return generalLessonProblems_; }
  void setGeneralLessonProblems(std::vector<GeneralLessonProblem> value) { generalLessonProblems_ = std::move(value); }

  /// Keys of `students` whose state is active (in the map's order).
  std::vector<std::string> activeStudents() const;
  /// Keys of `students` whose state is inactive; students in an unknown state are in neither list.
  std::vector<std::string> inactiveStudents() const;

  /// A new lesson with this one's preset (name, type, the three lists and the seven switches)
  /// and every other field at its initial value: no uuid, no description, in preparation.
  std::shared_ptr<Lesson> copy() const;
  /// A new object with every field of this one, which its holder may change alone.
  std::shared_ptr<Lesson> clone() const;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid_);
    nameAndListFields(r, f);
    f("ownerUuid", r.ownerUuid_);
    f("organizationUuid", r.organizationUuid_);
    f("templateUuid", r.templateUuid_);
    f("status", r.status_);
    f("desiredEndTime", r.desiredEndTime_);
    f("startTime", r.startTime_);
    f("stopTime", r.stopTime_);
    f("courseUuid", r.courseUuid_);
    f("students", r.students_);
    f("modifiedBy", r.modifiedBy_);
    f("createdBy", r.createdBy_);
    f("creationDate", r.creationDate_);
    f("modificationDate", r.modificationDate_);
    switchFields(r, f);
    f("studentInformation", r.studentInformation_);
    f("missingLicenses", r.missingLicenses_);
    f("generalLessonProblems", r.generalLessonProblems_);
  }

 private:
  Lesson(const Lesson&) = default;
  std::vector<std::string> studentsIn(StudentStatus wanted) const;

  std::optional<std::string> uuid_;
  std::optional<std::string> ownerUuid_;
  std::optional<std::string> organizationUuid_;
  std::optional<std::string> templateUuid_;
  LessonStatus status_ = LessonStatus::preparation;
  std::optional<std::int64_t> desiredEndTime_;
  std::optional<std::int64_t> startTime_;
  std::optional<std::int64_t> stopTime_;
  std::optional<std::string> courseUuid_;
  std::map<std::string, StudentStatus> students_;
  std::optional<std::string> modifiedBy_;
  std::optional<std::string> createdBy_;
  std::optional<std::int64_t> creationDate_;
  std::optional<std::int64_t> modificationDate_;
  std::map<std::string, LessonStudent> studentInformation_;
  std::map<std::string, std::int64_t> missingLicenses_;
  std::vector<GeneralLessonProblem> generalLessonProblems_;
};

}  // namespace brenvoldkit
