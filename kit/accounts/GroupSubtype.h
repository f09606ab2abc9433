// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The role a group grants.
enum class GroupSubtype {
  // The enumerators carry no text themselves; each is paired with its JSON text in the table
  // below, so a new one needs a row there too.
  appstoreManager,
  appReviewer,
  appstoreUser,
  userManager,
  deviceManager,
  deviceUser,
  iotManager,
  administrator,
  developer,
  user,
  teacher,
  student,
  contentManager,
  // Keeps no trace of the text it was read from, so the original cannot be recovered from a
  // record.
  unknown,
};

}  // namespace brenvoldkit

// Stands outside brenvoldkit because it specializes a template of platform. It belongs in the same
// header as the enum, since a specialization must be declared before anything uses it.
template <>
struct platform::RawEnumTable<brenvoldkit::GroupSubtype> {
  using E = brenvoldkit::GroupSubtype;
  // The array's size is deduced from its rows, so adding a row needs no count to be changed.
  static constexpr std::array cases{
      std::pair{E::appstoreManager, std::string_view{"APPSTORE_MANAGER"}},
      std::pair{E::appReviewer, std::string_view{"APP_REVIEWER"}},
      std::pair{E::appstoreUser, std::string_view{"APPSTORE_USER"}},
      std::pair{E::userManager, std::string_view{"USER_MANAGER"}},
      std::pair{E::deviceManager, std::string_view{"DEVICE_MANAGER"}},
      std::pair{E::deviceUser, std::string_view{"DEVICE_USER"}},
      std::pair{E::iotManager, std::string_view{"IOT_MANAGER"}},
      std::pair{E::administrator, std::string_view{"ADMINISTRATOR"}},
      std::pair{E::developer, std::string_view{"DEVELOPER"}},
      std::pair{E::user, std::string_view{"USER"}},
      std::pair{E::teacher, std::string_view{"TEACHER"}},
      std::pair{E::student, std::string_view{"STUDENT"}},
      std::pair{E::contentManager, std::string_view{"CONTENT_MANAGER"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  // Lets a record with a subtype not listed above still decode.
  static constexpr E fallback = E::unknown;
};
