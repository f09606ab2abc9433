// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/SettingsCodingWrapper.h"

#include "kit/accounts/LessonScheduleSettings.h"

namespace brenvoldkit {

namespace {

// Each instantiation matches the SettingsDecoder signature, so its address can be returned below.
// A decoded T is moved into a shared pointer to the base; a decoding error is passed on unchanged.
template <class T>
platform::DecodeResult<std::shared_ptr<Settings>> decodeAs(const platform::Json& json, const std::string& path) {
  auto record = platform::decodeJson<T>(json, path);
  if (!record) return record.error();
  return std::shared_ptr<Settings>(std::make_shared<T>(std::move(record).value()));
}

}  // namespace

SettingsDecoder settingsMetatype(SettingsType type) {
  switch (type) {
    case SettingsType::lessonSchedule:
      return &decodeAs<LessonScheduleSettings>;
    case SettingsType::unknown:
      break;
  }
  return nullptr;
}

platform::DecodeResult<SettingsCodingWrapper> SettingsCodingWrapper::fromJson(const platform::Json& json,
                                                                              const std::string& path) {
  SettingsCodingWrapper w;
  SettingsType type = SettingsType::unknown;
  platform::JsonObjectReader in(json, path);
  in.required("type", type);
  if (!in.ok()) return *in.error();
  // No decoder means the unknown kind, which succeeds with an empty wrapper instead of failing.
  // Otherwise the same object is read again as the whole record, because its fields stand beside
  // "type" and not under a key of their own.
  if (auto decode = settingsMetatype(type)) {
    auto record = decode(json, path);
    if (!record) return record.error();
    w.wrapped = std::move(record).value();
  }
  return w;
}

std::optional<platform::Json> SettingsCodingWrapper::toJson() const {
  if (!wrapped) return std::nullopt;
  return wrapped->toJson();
}

}  // namespace brenvoldkit
