// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/accounts/User.h"
#include "kit/education/LessonContent.h"
#include "kit/education/SharedValue.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A teacher's reusable lesson preset. A value: copies are independent (they share the owner,
/// which no one can change, only replace).
///
/// JSON: keys equal the field names; the three lists are required and always written, every
/// other key optional (absent or null: no value) and left out without value. `owner` travels with
/// the user record's own keys, so a template read from the server sends its owner back.
class LessonTemplate final : public LessonContentFields {
 public:
  /// No uuid, every optional field without value, the lists empty.
  LessonTemplate() = default;

  LessonContentKind kind() const override { return LessonContentKind::lessonTemplate; }

  const std::optional<std::string>& uuid() const { return uuid_; }
  void setUuid(std::optional<std::string> value) { uuid_ = std::move(value); }
  const std::optional<std::string>& ownerUuid() const { return ownerUuid_; }
  void setOwnerUuid(std::optional<std::string> value) { ownerUuid_ = std::move(value); }
  const std::optional<std::string>& organizationUuid() const { return organizationUuid_; }
  void setOrganizationUuid(std::optional<std::string> value) { organizationUuid_ = std::move(value); }
  const std::optional<std::string>& modifiedBy() const { return modifiedBy_; }
  void setModifiedBy(std::optional<std::string> value) { modifiedBy_ = std::move(value); }
  const std::optional<std::string>& createdBy() const { return createdBy_; }
  void setCreatedBy(std::optional<std::string> value) { createdBy_ = std::move(value); }
  const std::optional<std::int64_t>& creationDate() const { return creationDate_; }
  void setCreationDate(std::optional<std::int64_t> value) { creationDate_ = value; }
  const std::optional<std::int64_t>& modificationDate() const { return modificationDate_; }
  void setModificationDate(std::optional<std::int64_t> value) { modificationDate_ = value; }
  const SharedValue<User>& owner() const { return owner_; }
  void setOwner(SharedValue<User> value) { owner_ = std::move(value); }

  /// Templates are the same template when their uuids are equal (two without uuid too); no
  /// other field counts.
  friend bool operator==(const LessonTemplate& lhs, const LessonTemplate& rhs) { return lhs.uuid_ == rhs.uuid_; }

  /// Sort predicate: `lhs.name` strictly before `rhs.name` by code points, no name counting as "".
  static bool byName(const LessonTemplate& lhs, const LessonTemplate& rhs);

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid_);
    nameAndListFields(r, f);
    f("ownerUuid", r.ownerUuid_);
    f("organizationUuid", r.organizationUuid_);
    f("modifiedBy", r.modifiedBy_);
    f("createdBy", r.createdBy_);
    f("creationDate", r.creationDate_);
    f("modificationDate", r.modificationDate_);
    switchFields(r, f);
    f("owner", r.owner_);
  }

 private:
  std::optional<std::string> uuid_;
  std::optional<std::string> ownerUuid_;
  std::optional<std::string> organizationUuid_;
  std::optional<std::string> modifiedBy_;
  std::optional<std::string> createdBy_;
  std::optional<std::int64_t> creationDate_;
  std::optional<std::int64_t> modificationDate_;
  SharedValue<User> owner_;
};

}  // namespace brenvoldkit
