// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Management state of an app on a device. Unrecognised values decode as `unknown` ("UNKNOWN"),
/// which sits in the middle of the cases, not at the end.
enum class ManagedAppStatus {
  // First case, so it has the value 0: a value-initialised ManagedAppStatus is `needsRedemption`,
  // not `unknown`.
  needsRedemption,
  redeeming,
  prompting,
  installing,
  validatingPurchase,
  managed,
  managedButUninstalled,
  promptingForUpdate,
  promptingForUpdateLogin,
  promptingForManagement,
  updating,
  validatingUpdate,
  // Has the value 12 of 0 to 17. Do not treat it as the last case, or use comparisons by order to
  // tell known states from unknown ones.
  unknown,
  userInstalledApp,
  userRejected,
  updateRejected,
  managementRejected,
  failed,
};

}  // namespace brenvoldkit

// Serves both `ManagedApp::status` and `InstalledApp::managedAppStatus`, so a change to a text
// here affects both records.
template <>
struct platform::RawEnumTable<brenvoldkit::ManagedAppStatus> {
  using E = brenvoldkit::ManagedAppStatus;
  // Listed in the order of the enumeration, with one pair for each of its 18 cases. Give a new
  // case its pair here too, since the compiler does not report a missing one.
  static constexpr std::array cases{
      std::pair{E::needsRedemption, std::string_view{"NEEDS_REDEMPTION"}},
      std::pair{E::redeeming, std::string_view{"REDEEMING"}},
      std::pair{E::prompting, std::string_view{"PROMPTING"}},
      std::pair{E::installing, std::string_view{"INSTALLING"}},
      std::pair{E::validatingPurchase, std::string_view{"VALIDATING_PURCHASE"}},
      std::pair{E::managed, std::string_view{"MANAGED"}},
      std::pair{E::managedButUninstalled, std::string_view{"MANAGED_BUT_UNINSTALLED"}},
      std::pair{E::promptingForUpdate, std::string_view{"PROMPTING_FOR_UPDATE"}},
      std::pair{E::promptingForUpdateLogin, std::string_view{"PROMPTING_FOR_UPDATE_LOGIN"}},
      std::pair{E::promptingForManagement, std::string_view{"PROMPTING_FOR_MANAGEMENT"}},
      std::pair{E::updating, std::string_view{"UPDATING"}},
      std::pair{E::validatingUpdate, std::string_view{"VALIDATING_UPDATE"}},
      std::pair{E::unknown, std::string_view{"UNKNOWN"}},
      std::pair{E::userInstalledApp, std::string_view{"USER_INSTALLED_APP"}},
      std::pair{E::userRejected, std::string_view{"USER_REJECTED"}},
      std::pair{E::updateRejected, std::string_view{"UPDATE_REJECTED"}},
      std::pair{E::managementRejected, std::string_view{"MANAGEMENT_REJECTED"}},
      std::pair{E::failed, std::string_view{"FAILED"}},
  };
  // Named explicitly because neither the first nor the last case is the right one for a text that
  // is not in the table.
  static constexpr E fallback = E::unknown;
};
