// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/education/EducationEnums.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

// Gives lessons and lesson templates one common face: an abstract interface of getters and
// setters, and a base class that stores the values behind it and names them for JSON. Code that
// holds either record edits the preset through the interface and asks for the kind where the
// difference matters. For JSON, a record's own field list calls the two field helpers with itself
// and a visitor, as LessonTemplate does between its own keys, so the shared keys are spelled in
// one place.
enum class LessonContentKind { lesson, lessonTemplate };

/// The preset that a lesson and a lesson template share, so that one editor works on either.
/// A `Lesson` is shared: writing through this interface changes the lesson every holder sees. A
/// `LessonTemplate` is a value: writing changes only the copy being written to.
class LessonContent {
 public:
  // Being virtual, it lets a record be deleted through a pointer to this interface.
  virtual ~LessonContent() = default;

  virtual const std::optional<std::string>& name() const = 0;
  virtual void setName(std::optional<std::string> value) = 0;
  virtual const std::optional<LessonType>& type() const = 0;
  virtual void setType(std::optional<LessonType> value) = 0;
  virtual const std::optional<std::string>& description() const = 0;
  virtual void setDescription(std::optional<std::string> value) = 0;
  // The lists have no state "without value", unlike the other fields: nothing chosen is an empty
  // list.
  virtual const std::vector<std::string>& appUuids() const = 0;
  // Replaces the whole list; to add one entry, copy the current list, change the copy and set it.
  virtual void setAppUuids(std::vector<std::string> value) = 0;
  virtual const std::vector<std::string>& webLinkUuids() const = 0;
  virtual void setWebLinkUuids(std::vector<std::string> value) = 0;
  virtual const std::vector<std::string>& iosSystemApps() const = 0;
  virtual void setIosSystemApps(std::vector<std::string> value) = 0;
  // Tells the two records apart without a cast. LessonContentFields leaves it open, so each record
  // has to answer for itself and the storage class cannot be created alone.
  virtual LessonContentKind kind() const = 0;
  // The switches have three states: no value, false and true. A plain `if (content.allowCamera())`
  // asks only whether a value is present, so it also holds for a stored false; compare the value
  // itself to learn the setting.
  virtual const std::optional<bool>& allowCamera() const = 0;
  virtual void setAllowCamera(std::optional<bool> value) = 0;
  virtual const std::optional<bool>& allowSafari() const = 0;
  virtual void setAllowSafari(std::optional<bool> value) = 0;
  virtual const std::optional<bool>& allowAppStore() const = 0;
  virtual void setAllowAppStore(std::optional<bool> value) = 0;
  virtual const std::optional<bool>& allowItunes() const = 0;
  virtual void setAllowItunes(std::optional<bool> value) = 0;
  virtual const std::optional<bool>& allowMessages() const = 0;
  virtual void setAllowMessages(std::optional<bool> value) = 0;
  virtual const std::optional<bool>& allowKeyboardHelp() const = 0;
  virtual void setAllowKeyboardHelp(std::optional<bool> value) = 0;
  virtual const std::optional<bool>& allowAirDrop() const = 0;
  virtual void setAllowAirDrop(std::optional<bool> value) = 0;

 protected:
  LessonContent() = default;
  LessonContent(const LessonContent&) = default;
  // Copying is protected because an assignment through two interface references would compile and
  // yet copy no field. The derived records can still be copied, and as this class holds no data,
  // moving a record still moves its strings and lists.
  LessonContent& operator=(const LessonContent&) = default;
};

/// Storage of the shared preset fields for the two records, with their JSON keys (equal to the
/// field names) as parts of the records' field lists.
class LessonContentFields : public LessonContent {
 public:
  // The getters return references into this object. They end with it and show what a later setter
  // writes, so take a copy to keep the old value.
  const std::optional<std::string>& name() const override { return name_; }
  // Taken by value and moved in, so a caller can hand over a string or list without copying it.
  // The setters store what they get, unchecked; std::nullopt clears an optional field.
  void setName(std::optional<std::string> value) override { name_ = std::move(value); }
  const std::optional<LessonType>& type() const override { return type_; }
  void setType(std::optional<LessonType> value) override { type_ = value; }
  const std::optional<std::string>& description() const override { return description_; }
  void setDescription(std::optional<std::string> value) override { description_ = std::move(value); }
  const std::vector<std::string>& appUuids() const override { return appUuids_; }
  void setAppUuids(std::vector<std::string> value) override { appUuids_ = std::move(value); }
  const std::vector<std::string>& webLinkUuids() const override { return webLinkUuids_; }
  void setWebLinkUuids(std::vector<std::string> value) override { webLinkUuids_ = std::move(value); }
  const std::vector<std::string>& iosSystemApps() const override { return iosSystemApps_; }
  void setIosSystemApps(std::vector<std::string> value) override { iosSystemApps_ = std::move(value); }
  const std::optional<bool>& allowCamera() const override { return allowCamera_; }
  void setAllowCamera(std::optional<bool> value) override { allowCamera_ = value; }
  const std::optional<bool>& allowSafari() const override { return allowSafari_; }
  void setAllowSafari(std::optional<bool> value) override { allowSafari_ = value; }
  const std::optional<bool>& allowAppStore() const override { return allowAppStore_; }
  void setAllowAppStore(std::optional<bool> value) override { allowAppStore_ = value; }
  const std::optional<bool>& allowItunes() const override { return allowItunes_; }
  void setAllowItunes(std::optional<bool> value) override { allowItunes_ = value; }
  const std::optional<bool>& allowMessages() const override { return allowMessages_; }
  void setAllowMessages(std::optional<bool> value) override { allowMessages_ = value; }
  const std::optional<bool>& allowKeyboardHelp() const override { return allowKeyboardHelp_; }
  void setAllowKeyboardHelp(std::optional<bool> value) override { allowKeyboardHelp_ = value; }
  const std::optional<bool>& allowAirDrop() const override { return allowAirDrop_; }
  void setAllowAirDrop(std::optional<bool> value) override { allowAirDrop_ = value; }

  /// Copies the preset (name, type, the three lists and the seven switches) from `other`; the
  /// description is not part of it.
  void copyPresetFrom(const LessonContent& other);

 protected:
  LessonContentFields() = default;

  /// The JSON fields "name", "description", the three lists and "type" (see platform::JsonRecordCoding).
  template <class Self, class F>
  static void nameAndListFields(Self& r, F&& f) {
    // Self is deduced from the argument, so the same list serves a const record, whose members are
    // only read, and a mutable one, whose members can be filled. The visitor is called once per
    // field and used again by the caller afterwards, so it is never forwarded or moved from here.
    f("name", r.name_);
    f("description", r.description_);
    f("appUuids", r.appUuids_);
    f("iosSystemApps", r.iosSystemApps_);
    f("webLinkUuids", r.webLinkUuids_);
    f("type", r.type_);
  }
  /// The JSON fields of the seven switches.
  template <class Self, class F>
  static void switchFields(Self& r, F&& f) {
    // A new switch needs an entry here besides its member, its accessor pair and its line in
    // copyPresetFrom. Without the entry it would work in memory but be absent from the JSON.
    f("allowCamera", r.allowCamera_);
    f("allowSafari", r.allowSafari_);
    f("allowAppStore", r.allowAppStore_);
    f("allowItunes", r.allowItunes_);
    f("allowMessages", r.allowMessages_);
    f("allowKeyboardHelp", r.allowKeyboardHelp_);
    f("allowAirDrop", r.allowAirDrop_);
  }

  // No value and an empty string are different states, and both can be stored.
  std::optional<std::string> name_;
  std::optional<LessonType> type_;
  std::optional<std::string> description_;
  std::vector<std::string> appUuids_;
  std::vector<std::string> webLinkUuids_;
  std::vector<std::string> iosSystemApps_;
  // The switches start without value, which is not the same as false; copyPresetFrom carries that
  // state over too.
  std::optional<bool> allowCamera_;
  std::optional<bool> allowSafari_;
  std::optional<bool> allowAppStore_;
  std::optional<bool> allowItunes_;
  std::optional<bool> allowMessages_;
  std::optional<bool> allowKeyboardHelp_;
  std::optional<bool> allowAirDrop_;
};

}  // namespace brenvoldkit
