// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

// The notifications of the session coordinator that screens observe.

/// Ends the session: the coordinator logs out and shows the login screen (user information
/// "statusCode" when an answer ended it).
inline constexpr const char* constBrenvoldLogoutNotification = "BrenvoldLogout";
/// The app list was loaded or announced again.
inline constexpr const char* kApplicationListLoadedNotification = "ApplicationListLoadedNotification";
/// The cached compliance state was dropped.
inline constexpr const char* kComplianceViolationsChangedNotification = "ComplianceViolationsChangedNotification";
/// A public store search ended (read the hits from the session).
inline constexpr const char* kRequestedPublicApplicationsLoadedNotification =
    "RequestedPublicApplicationsLoadedNotification";
/// user information: "appUuid", "versionUuid", and "nextStep": true when a step was loaded (read it
/// from the session's `reviewWorkflowNextStep()`).
inline constexpr const char* kReviewWorkflowStepLoadedNotification = "ReviewWorkflowStepLoadedNotification";
/// user information: "appUuid", "versionUuid", and "permissions": true when a list was loaded (read
/// it from the session's `loadedPermissions()`).
inline constexpr const char* kPermissionsLoadedNotification = "PermissionsLoadedNotification";

}  // namespace brenvold
