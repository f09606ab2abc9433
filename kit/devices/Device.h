// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/devices/DevicePolicy.h"
#include "kit/devices/DeviceRuleset.h"
#include "kit/devices/InstalledApp.h"
#include "kit/devices/IosDeviceDetails.h"
#include "kit/devices/ManagedApp.h"
#include "kit/devices/Platform.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The server's record of one managed device.
///
/// `installedApps`, `managedApps` and `properties` are required (a missing or null key fails the
/// record); every other field is optional. A new record is not shared (`sharedDeviceStatus` is
/// `notShared`); a decoded record without that key has no value there. Timestamps are the
/// server's integers. `appPushToken`, `pushToken`, `pushMagic` and `unlockToken` are secrets: they
/// are never logged or shown.
struct Device {
  // The texts on the wire are the short forms "COD" and "BYOD" from the table below this struct,
  // so the enumerator names can change without affecting the JSON.
  enum class Ownership { companyOwnedDevice, bringYourOwnDevice, unknown };
  // Here `unknown` is written as lower-case "unknown", while Ownership and SharedDeviceStatus use
  // "UNKNOWN". Code that compares raw texts must not assume one spelling for all three.
  enum class DeviceStatus {
    compliant,
    inactive,
    nonCompliant,
    withdrawPending,
    withdrawn,
    deletionPending,
    deleted,
    unknown
  };
  // Held in an optional, so a reader meets two kinds of "don't know": no value when the key was
  // absent, and `unknown` when the server sent a text the table does not list.
  enum class SharedDeviceStatus { notShared, sharedUserNotLoggedIn, sharedUserLoggedIn, unknown };

  std::optional<std::string> uuid;
  std::optional<std::string> appPushToken;
  std::optional<std::string> boundApp;
  std::optional<std::string> comment;
  std::optional<std::int64_t> complianceNoticeCount;
  std::optional<std::int64_t> complianceViolatedCount;
  std::optional<std::string> deletedBy;
  std::optional<std::int64_t> deletedDate;
  std::optional<IosDeviceDetails> details;
  std::optional<std::string> deviceId;
  std::optional<std::string> deviceType;
  std::optional<std::string> enrollment;
  std::optional<std::int64_t> enrollmentDate;
  // Same type as `policy` but a separate key: this is the policy the device executed, `policy` the
  // one assigned to it. The two can differ, for example in `version`.
  std::optional<DevicePolicy> executedPolicy;
  std::optional<std::string> imei;
  // A plain vector rather than an optional, so "no apps" is an empty list and there is no separate
  // state for "not reported". The same holds for `managedApps`.
  std::vector<InstalledApp> installedApps;
  std::vector<ManagedApp> managedApps;
  std::optional<bool> iotDevice;
  std::optional<bool> jailbroken;
  std::optional<std::int64_t> lastConnectionDate;
  std::optional<std::string> manufacturer;
  std::optional<bool> migrated;
  std::optional<std::string> model;
  std::optional<std::int64_t> modificationDate;
  std::optional<std::string> msisdn;
  std::optional<std::string> name;
  std::optional<std::string> organizationUuid;
  std::optional<std::string> os;
  std::optional<Ownership> ownership;
  std::optional<Platform> platform;
  std::optional<DevicePolicy> policy;
  // Texts only on both sides. The map keeps its keys sorted, so the order in which the server sent
  // them is not preserved.
  std::map<std::string, std::string> properties;
  std::optional<bool> pushEnabled;
  std::optional<std::string> pushMagic;
  std::optional<std::string> pushToken;
  std::optional<std::string> pushUdid;
  std::optional<DeviceRuleset> ruleset;
  // The initialiser makes a new record differ from one decoded without the key: `notShared` on one
  // side and no value on the other compare unequal. Test for both when asking whether a device is
  // not shared.
  std::optional<SharedDeviceStatus> sharedDeviceStatus = SharedDeviceStatus::notShared;
  std::optional<std::string> siteName;
  std::optional<std::string> siteUuid;
  std::optional<DeviceStatus> status;
  std::optional<std::string> unlockToken;
  std::optional<std::string> user;
  std::optional<std::string> userName;

  // Compares every member, the dates, counters and tokens included. Two loads of the same device
  // are therefore unequal as soon as `lastConnectionDate` moves; compare `uuid` to ask whether two
  // records mean the same device.
  friend bool operator==(const Device&, const Device&) = default;

  // Calls `f` once per member with its JSON key and a reference to it. `Self` is deduced, so a
  // const record yields const references and a mutable one yields references that can be filled;
  // one list serves both directions. A member added to the struct but not here still takes part in
  // `==`, yet no visitor ever sees it.
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("appPushToken", r.appPushToken);
    f("boundApp", r.boundApp);
    f("comment", r.comment);
    f("complianceNoticeCount", r.complianceNoticeCount);
    f("complianceViolatedCount", r.complianceViolatedCount);
    f("deletedBy", r.deletedBy);
    f("deletedDate", r.deletedDate);
    f("details", r.details);
    f("deviceId", r.deviceId);
    f("deviceType", r.deviceType);
    f("enrollment", r.enrollment);
    f("enrollmentDate", r.enrollmentDate);
    f("executedPolicy", r.executedPolicy);
    f("imei", r.imei);
    f("installedApps", r.installedApps);
    f("managedApps", r.managedApps);
    f("iotDevice", r.iotDevice);
    f("jailbroken", r.jailbroken);
    f("lastConnectionDate", r.lastConnectionDate);
    f("manufacturer", r.manufacturer);
    f("migrated", r.migrated);
    f("model", r.model);
    f("modificationDate", r.modificationDate);
    f("msisdn", r.msisdn);
    f("name", r.name);
    f("organizationUuid", r.organizationUuid);
    f("os", r.os);
    f("ownership", r.ownership);
    f("platform", r.platform);
    f("policy", r.policy);
    f("properties", r.properties);
    f("pushEnabled", r.pushEnabled);
    f("pushMagic", r.pushMagic);
    f("pushToken", r.pushToken);
    f("pushUdid", r.pushUdid);
    f("ruleset", r.ruleset);
    f("sharedDeviceStatus", r.sharedDeviceStatus);
    f("siteName", r.siteName);
    f("siteUuid", r.siteUuid);
    f("status", r.status);
    f("unlockToken", r.unlockToken);
    f("user", r.user);
    f("userName", r.userName);
  }
};

}  // namespace brenvoldkit

// Stands outside `brenvoldkit` because a template can only be specialised from a namespace that
// encloses it. It must also be visible before any code that uses the table for this enumeration.
template <>
struct platform::RawEnumTable<brenvoldkit::Device::Ownership> {
  using E = brenvoldkit::Device::Ownership;
  // The array's length is deduced from the pairs, which must all have one type; hence the explicit
  // `std::string_view`. An enumerator added without a pair still compiles but has no text here.
  static constexpr std::array cases{
      std::pair{E::companyOwnedDevice, std::string_view{"COD"}},
      std::pair{E::bringYourOwnDevice, std::string_view{"BYOD"}},
      std::pair{E::unknown, std::string_view{"UNKNOWN"}},
  };
  // A text outside the table, such as "LEASED", becomes `unknown`, so the text the server sent is
  // lost from the record.
  static constexpr E fallback = E::unknown;
};

template <>
struct platform::RawEnumTable<brenvoldkit::Device::DeviceStatus> {
  using E = brenvoldkit::Device::DeviceStatus;
  // "NONCOMPLIANT" is one word, while the two pending states have an underscore. The texts are the
  // server's and cannot be derived from the enumerator names.
  static constexpr std::array cases{
      std::pair{E::compliant, std::string_view{"COMPLIANT"}},
      std::pair{E::inactive, std::string_view{"INACTIVE"}},
      std::pair{E::nonCompliant, std::string_view{"NONCOMPLIANT"}},
      std::pair{E::withdrawPending, std::string_view{"WITHDRAW_PENDING"}},
      std::pair{E::withdrawn, std::string_view{"WITHDRAWN"}},
      std::pair{E::deletionPending, std::string_view{"DELETION_PENDING"}},
      std::pair{E::deleted, std::string_view{"DELETED"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};

template <>
struct platform::RawEnumTable<brenvoldkit::Device::SharedDeviceStatus> {
  using E = brenvoldkit::Device::SharedDeviceStatus;
  // One pair for each of the four enumerators; keep it so when adding a case.
  static constexpr std::array cases{
      std::pair{E::notShared, std::string_view{"NOT_SHARED"}},
      std::pair{E::sharedUserNotLoggedIn, std::string_view{"SHARED_USER_NOT_LOGGED_IN"}},
      std::pair{E::sharedUserLoggedIn, std::string_view{"SHARED_USER_LOGGED_IN"}},
      std::pair{E::unknown, std::string_view{"UNKNOWN"}},
  };
  static constexpr E fallback = E::unknown;
};
