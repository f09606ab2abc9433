// SPDX-License-Identifier: Apache-2.0
// JSON round trips of the device family: decode a JSON text, encode the record again and compare
// (member order ignored), or expect the decoding to fail.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kit/devices/Action.h"
#include "kit/devices/BrenvoldFilesConfiguration.h"
#include "kit/devices/Device.h"
#include "kit/devices/DevicePolicyRefresh.h"
#include "kit/devices/InstalledApp.h"
#include "kit/devices/ManagedApp.h"
#include "kit/devices/ManagedDevice.h"
#include "kit/devices/RequiredApp.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/testing/JsonRoundTrips.h"

namespace brenvoldkit {
namespace {

/// Checks one row: decoding `input` writes back `expected`, or (expected nullptr) fails.
using RoundTrip = void (*)(const platform::testing::RoundTripRow&);

// Turns a record type into a plain function pointer, so that rows for different record types fit
// into one table and share one test body.
template <class T>
constexpr RoundTrip roundTrip = &platform::testing::expectRoundTrip<T>;

/// Member order carries no meaning: compare as unordered JSON.
nlohmann::json unordered(std::string_view text) { return nlohmann::json::parse(text); }

// Plain pointers to literals and constants of static lifetime, so rows can be copied freely into
// the parameter lists.
struct Row {
  const char* name;
  RoundTrip code;
  const char* input;
  const char* expected;  ///< nullptr: the decoding fails
};

// Makes GoogleTest name the row in its output instead of dumping the bytes of its pointers.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// One suite for the whole family; the instantiations below differ just in their prefix and rows.
class DeviceFamilyRoundTrip : public ::testing::TestWithParam<Row> {};

TEST_P(DeviceFamilyRoundTrip, DecodesAndWritesBack) {
  const auto& row = GetParam();
  // Calls the check for the row's own record type, which was fixed when the row was written.
  row.code({row.name, row.input, row.expected});
}

// Serves as both input and expected output, so a member that is lost or altered shows up. The
// modification date is the largest 64-bit integer, which a detour through a double would round up
// by one, and the connection date is negative. The masking test at the end searches for "apt",
// "pm", "pt" and "ut"; each stands here once, as the value of a secret member, and has to stay
// unique.
constexpr const char* kFullDevice = R"({
  "uuid":"d-1","appPushToken":"apt","boundApp":"b","comment":"c","complianceNoticeCount":2,
  "complianceViolatedCount":3,"deletedBy":"x","deletedDate":1700000000000,
  "details":{"platform":"IOS"},"deviceId":"id","deviceType":"iPad","enrollment":"DEP",
  "enrollmentDate":1600000000000,
  "executedPolicy":{"name":"p","policyUuid":"pu","policyVersionUuid":"pv","policyState":"ACTIVE","version":4},
  "imei":"35","installedApps":[{"identifier":"com.a","version":"1.0","bundleSize":1024}],
  "managedApps":[{"identifier":"com.a","status":"MANAGED","managementFlags":1}],
  "iotDevice":false,"jailbroken":false,"lastConnectionDate":-5,"manufacturer":"m","migrated":true,
  "model":"mo","modificationDate":9223372036854775807,"msisdn":"+49","name":"n",
  "organizationUuid":"o","os":"17.1","ownership":"COD","platform":"IOS",
  "policy":{"policyState":"DELETION_PENDING"},"properties":{"k":"v"},"pushEnabled":true,
  "pushMagic":"pm","pushToken":"pt","pushUdid":"pu","ruleset":{"name":"r","rulesetUuid":"ru",
  "rulesetVersionUuid":"rv","version":1},"sharedDeviceStatus":"SHARED_USER_LOGGED_IN",
  "siteName":"s","siteUuid":"su","status":"NONCOMPLIANT","unlockToken":"ut","user":"u","userName":"un"})";

// The three members that decoding demands, and the least that a device writes back.
constexpr const char* kEmptyDevice = R"({"installedApps":[],"managedApps":[],"properties":{}})";

// Unknown enumeration values are tolerated, other wrong types are not. "ownership":7 becomes
// "UNKNOWN", while 1.5 as a date or "false" as a flag fails the device. A null optional is dropped
// when written back, but null for a required list fails. The spelling of the fallback depends on
// the enumeration: `platform` writes "UNKNOWN", whereas `status` writes "unknown", so "UNKNOWN"
// read as a status comes back in lower case. A bad nested app or policy fails the device around
// it.
INSTANTIATE_TEST_SUITE_P(
    Device, DeviceFamilyRoundTrip,
    ::testing::Values(
        Row{"every_field", roundTrip<Device>, kFullDevice, kFullDevice},
        Row{"required_only_has_no_shared_status", roundTrip<Device>, kEmptyDevice, kEmptyDevice},
        Row{"unknown_key_ignored", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{},"newKey":[1]})", kEmptyDevice},
        Row{"shared_status_not_a_case_is_unknown", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{},"sharedDeviceStatus":"SHARED"})",
            R"({"installedApps":[],"managedApps":[],"properties":{},"sharedDeviceStatus":"UNKNOWN"})"},
        Row{"status_upper_unknown_written_lower", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{},"status":"UNKNOWN"})",
            R"({"installedApps":[],"managedApps":[],"properties":{},"status":"unknown"})"},
        Row{"platform_lower_case_is_unknown", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{},"platform":"ios","ownership":7})",
            R"({"installedApps":[],"managedApps":[],"properties":{},"platform":"UNKNOWN","ownership":"UNKNOWN"})"},
        Row{"null_enum_and_optionals_absent", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{},"status":null,"uuid":null,"details":null})",
            kEmptyDevice},
        Row{"empty_details_has_no_platform", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{},"details":{}})",
            R"({"installedApps":[],"managedApps":[],"properties":{},"details":{}})"},
        Row{"missing_installed_apps_fails", roundTrip<Device>, R"({"managedApps":[],"properties":{}})", nullptr},
        Row{"null_managed_apps_fails", roundTrip<Device>, R"({"installedApps":[],"managedApps":null,"properties":{}})",
            nullptr},
        Row{"missing_properties_fails", roundTrip<Device>, R"({"installedApps":[],"managedApps":[]})", nullptr},
        Row{"number_in_properties_fails", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{"a":"b","n":1}})", nullptr},
        Row{"fraction_as_integer_fails", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{},"enrollmentDate":1.5})", nullptr},
        Row{"text_as_flag_fails", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{},"jailbroken":"false"})", nullptr},
        Row{"number_as_text_fails", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{},"uuid":5})", nullptr},
        Row{"bad_installed_app_fails_device", roundTrip<Device>,
            R"({"installedApps":[{"bundleSize":"12"}],"managedApps":[],"properties":{}})", nullptr},
        Row{"bad_policy_fails_device", roundTrip<Device>,
            R"({"installedApps":[],"managedApps":[],"properties":{},"policy":{"version":"1"}})", nullptr},
        Row{"not_an_object_fails", roundTrip<Device>, R"([])", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// No member of an installed or managed app is required, so "{}" is a valid installed app.
// "validated" and "isValidated" are separate members and both must survive. A status of 4 or
// "Installing" becomes "UNKNOWN", but null leaves it absent, and a flag given as 0 fails because
// numbers do not stand for booleans.
INSTANTIATE_TEST_SUITE_P(
    Apps, DeviceFamilyRoundTrip,
    ::testing::Values(
        Row{"installed_empty", roundTrip<InstalledApp>, "{}", "{}"},
        Row{"installed_every_field", roundTrip<InstalledApp>,
            R"({"adHocCodeSigned":true,"appStoreVendable":false,"applicationSource":"SYSTEM_APP_UPDATED_VERSION",
                "betaApp":false,"bundleSize":10,"deviceBasedVpp":true,"deviceUuid":"d","dynamicSize":11,
                "firstInstalledDate":12,"flags":13,"hasUpdateAvailable":true,"identifier":"com.a",
                "installerPackageName":"i","installing":false,"isValidated":true,"lastUpdateDate":14,
                "managed":true,"managedAppHasConfiguration":false,"managedAppStatus":"UPDATING","name":"A",
                "publisher":"P","shortVersion":"1.0","validated":true,"version":"100","versionCode":100})",
            R"({"adHocCodeSigned":true,"appStoreVendable":false,"applicationSource":"SYSTEM_APP_UPDATED_VERSION",
                "betaApp":false,"bundleSize":10,"deviceBasedVpp":true,"deviceUuid":"d","dynamicSize":11,
                "firstInstalledDate":12,"flags":13,"hasUpdateAvailable":true,"identifier":"com.a",
                "installerPackageName":"i","installing":false,"isValidated":true,"lastUpdateDate":14,
                "managed":true,"managedAppHasConfiguration":false,"managedAppStatus":"UPDATING","name":"A",
                "publisher":"P","shortVersion":"1.0","validated":true,"version":"100","versionCode":100})"},
        Row{"installed_unknown_source_and_status", roundTrip<InstalledApp>,
            R"({"applicationSource":"SIDELOADED","managedAppStatus":3})",
            R"({"applicationSource":"UNKNOWN","managedAppStatus":"UNKNOWN"})"},
        Row{"installed_size_as_text_fails", roundTrip<InstalledApp>, R"({"bundleSize":"12"})", nullptr},
        Row{"managed_every_field", roundTrip<ManagedApp>,
            R"({"deviceUuid":"d","externalVersionIdentifier":"e","hasConfiguration":true,"hasFeedback":false,
                "identifier":"com.a","isValidated":true,"managementFlags":-1,"status":"PROMPTING_FOR_UPDATE_LOGIN",
                "unusedRedemptionCode":"r","uuid":"u"})",
            R"({"deviceUuid":"d","externalVersionIdentifier":"e","hasConfiguration":true,"hasFeedback":false,
                "identifier":"com.a","isValidated":true,"managementFlags":-1,"status":"PROMPTING_FOR_UPDATE_LOGIN",
                "unusedRedemptionCode":"r","uuid":"u"})"},
        Row{"managed_status_other_case_is_unknown", roundTrip<ManagedApp>, R"({"status":"Installing"})",
            R"({"status":"UNKNOWN"})"},
        Row{"managed_status_number_is_unknown", roundTrip<ManagedApp>, R"({"status":4})", R"({"status":"UNKNOWN"})"},
        Row{"managed_status_null_is_absent", roundTrip<ManagedApp>, R"({"status":null})", "{}"},
        Row{"managed_flag_as_number_fails", roundTrip<ManagedApp>, R"({"hasFeedback":0})", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Null details vanish, whereas an empty object is kept as "{}": present but empty is a state of
// its own. A type of "REBOOT" and a state of 1 both fall back to "unknown". An answer without
// "success" is written back without it, not as false.
INSTANTIATE_TEST_SUITE_P(
    ActionsAndRefresh, DeviceFamilyRoundTrip,
    ::testing::Values(
        Row{"action_empty", roundTrip<Action>, "{}", "{}"},
        Row{"action_every_field", roundTrip<Action>,
            R"({"comment":"c","createdBy":"a","createdByUuid":"au","creationDate":1,"deliveredDate":2,
                "details":{"type":"shortcut"},"errorCode":3,"errorMessage":"e","externalId":"x","hidden":true,
                "modificationDate":4,"modifiedBy":"m","retryCount":5,"state":"DELIVERED_CANCELABLE",
                "type":"ADD_SHORTCUT","uuid":"u"})",
            R"({"comment":"c","createdBy":"a","createdByUuid":"au","creationDate":1,"deliveredDate":2,
                "details":{"type":"shortcut"},"errorCode":3,"errorMessage":"e","externalId":"x","hidden":true,
                "modificationDate":4,"modifiedBy":"m","retryCount":5,"state":"DELIVERED_CANCELABLE",
                "type":"ADD_SHORTCUT","uuid":"u"})"},
        Row{"action_upper_unknown_state_written_lower", roundTrip<Action>, R"({"state":"UNKNOWN"})",
            R"({"state":"unknown"})"},
        Row{"action_unknown_and_number_type", roundTrip<Action>, R"({"type":"REBOOT","state":1})",
            R"({"type":"unknown","state":"unknown"})"},
        Row{"action_null_details_absent", roundTrip<Action>, R"({"details":null})", "{}"},
        Row{"action_empty_details_kept", roundTrip<Action>, R"({"details":{}})", R"({"details":{}})"},
        Row{"action_text_details_fails", roundTrip<Action>, R"({"details":"x"})", nullptr},
        Row{"refresh_full", roundTrip<DevicePolicyRefresh>, R"({"refreshType":"FULL_POLICY_CHANGE","success":true})",
            R"({"refreshType":"FULL_POLICY_CHANGE","success":true})"},
        Row{"refresh_unknown_type_no_success", roundTrip<DevicePolicyRefresh>, R"({"refreshType":"PARTIAL"})",
            R"({"refreshType":"unknown"})"},
        Row{"refresh_success_as_text_fails", roundTrip<DevicePolicyRefresh>, R"({"success":"yes"})", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// `protocol` has no fallback case, so "webdav", "NFS" and the number 1 each fail the share, and a
// bad share fails its configuration. Null still counts as absent there. `useSingleSignOn` is
// required, so missing and null both fail, while the optional `autoDeploy` of a required app may
// be null and is then dropped.
INSTANTIATE_TEST_SUITE_P(
    SharesAndRequiredApps, DeviceFamilyRoundTrip,
    ::testing::Values(
        Row{"share_only_sso", roundTrip<BrenvoldShare>, R"({"useSingleSignOn":true})", R"({"useSingleSignOn":true})"},
        Row{"share_every_field", roundTrip<BrenvoldShare>,
            R"({"protocol":"SMB","path":"fs/share","username":"u","managedPassword":"pw","useSingleSignOn":false})",
            R"({"protocol":"SMB","path":"fs/share","username":"u","managedPassword":"pw","useSingleSignOn":false})"},
        Row{"share_null_protocol_absent", roundTrip<BrenvoldShare>, R"({"protocol":null,"useSingleSignOn":false})",
            R"({"useSingleSignOn":false})"},
        Row{"share_lower_case_protocol_fails", roundTrip<BrenvoldShare>,
            R"({"protocol":"webdav","useSingleSignOn":false})", nullptr},
        Row{"share_number_protocol_fails", roundTrip<BrenvoldShare>, R"({"protocol":1,"useSingleSignOn":false})",
            nullptr},
        Row{"share_without_sso_fails", roundTrip<BrenvoldShare>, R"({"protocol":"SMB"})", nullptr},
        Row{"share_null_sso_fails", roundTrip<BrenvoldShare>, R"({"useSingleSignOn":null})", nullptr},
        Row{"configuration_without_shares_list", roundTrip<BrenvoldFilesConfiguration>,
            R"({"uuid":"c","enabled":false,"shares":[]})", R"({"uuid":"c","enabled":false,"shares":[]})"},
        Row{"configuration_missing_shares_fails", roundTrip<BrenvoldFilesConfiguration>, R"({"uuid":"c"})", nullptr},
        Row{"configuration_bad_share_fails", roundTrip<BrenvoldFilesConfiguration>,
            R"({"shares":[{"protocol":"NFS","useSingleSignOn":true}]})", nullptr},
        Row{"required_empty", roundTrip<RequiredApp>, "{}", "{}"},
        Row{"required_every_field", roundTrip<RequiredApp>,
            R"({"displayName":"A","packageName":"com.a","appUuid":"au","externalId":"x","autoDeploy":true})",
            R"({"displayName":"A","packageName":"com.a","appUuid":"au","externalId":"x","autoDeploy":true})"},
        Row{"required_null_flag_absent", roundTrip<RequiredApp>, R"({"autoDeploy":null,"appUuid":"au"})",
            R"({"appUuid":"au"})"},
        Row{"required_text_flag_fails", roundTrip<RequiredApp>, R"({"autoDeploy":"true"})", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A new record writes its non-optional members and those with a default. For a device that means
// the empty containers and "NOT_SHARED"; a reader of the text cannot tell these defaults from
// values set by hand.
TEST(DeviceRecords, NewRecordsWriteOnlyWhatIsAlwaysThere) {
  EXPECT_EQ(unordered(platform::encodeJson(Device{}).dump()),
            unordered(R"({"installedApps":[],"managedApps":[],"properties":{},"sharedDeviceStatus":"NOT_SHARED"})"));
  // The exact texts can be compared from here on because each object has a single member, so order
  // cannot matter.
  EXPECT_EQ(platform::encodeJson(BrenvoldFilesConfiguration{}).dump(), R"({"shares":[]})");
  EXPECT_EQ(platform::encodeJson(BrenvoldShare{}).dump(), R"({"useSingleSignOn":false})");

  Action action;
  action.type = Action::ActionType::refreshDeviceInfo;
  EXPECT_EQ(platform::encodeJson(action).dump(), R"({"type":"REFRESH_DEVICE_INFO"})");
  RequiredApp app;
  app.appUuid = "au";
  EXPECT_EQ(platform::encodeJson(app).dump(), R"({"appUuid":"au"})");

  // The holder starts without a device and its pointer must be checked before use.
  ManagedDevice holder;
  EXPECT_EQ(holder.device, nullptr);
  EXPECT_TRUE(holder.installingApps.empty());
}

// The default `notShared` belongs to new devices alone. Decoding a text without the key leaves the
// field empty, which is why `kEmptyDevice` comes back without a shared status.
TEST(DeviceRecords, DecodedDeviceWithoutSharedStatusHasNone) {
  auto device = platform::decodeJsonText<Device>(kEmptyDevice);
  ASSERT_TRUE(device);
  EXPECT_FALSE(device.value().sharedDeviceStatus.has_value());
  EXPECT_EQ(Device{}.sharedDeviceStatus, Device::SharedDeviceStatus::notShared);
}

// The plain lookup has no fallback: a text that is not in the table gives no value, here
// "installing" and, for an action state, "UNKNOWN". Turning such texts into `unknown` happens when
// a record is decoded, as the round trips show.
TEST(DeviceRecords, EnumerationsMatchTheirTextsExactly) {
  EXPECT_EQ(platform::enumFromRawValue<ManagedAppStatus>("UNKNOWN"), ManagedAppStatus::unknown);
  EXPECT_EQ(platform::enumFromRawValue<ManagedAppStatus>("installing"), std::nullopt);
  EXPECT_EQ(platform::enumFromRawValue<Action::State>("unknown"), Action::State::unknown);
  EXPECT_EQ(platform::enumFromRawValue<Action::State>("UNKNOWN"), std::nullopt);
  // Pins the position of `unknown` in both tables: first among the application sources, index 12
  // among the app statuses. Inserting a status before it breaks this check.
  EXPECT_EQ(platform::RawEnumTable<InstalledApp::ApplicationSource>::cases.front().first,
            InstalledApp::ApplicationSource::unknown);
  EXPECT_EQ(platform::RawEnumTable<ManagedAppStatus>::cases[12].first, ManagedAppStatus::unknown);
}

// The log writes answer bodies; the secrets these records carry must be among the masked keys.
TEST(DeviceRecords, SecretMembersAreMaskedInLoggedBodies) {
  // The device is decoded and encoded again before masking, so the keys tested are the ones the
  // record itself writes.
  auto device = platform::decodeJsonText<Device>(kFullDevice);
  ASSERT_TRUE(device);
  auto logged = platform::LogRedaction::redactJsonBody(platform::encodeJson(device.value()).dump());
  // The quotes belong to the search text. A bare "ut" would also be found inside the key
  // "executedPolicy" and fail the test although the secret is masked.
  for (const char* secret : {"\"apt\"", "\"pm\"", "\"pt\"", "\"ut\""}) {
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret << " in " << logged;
  }
  // The uuid must still be readable, which shows that the masking picks out members and does not
  // blank the whole body.
  EXPECT_NE(logged.find("\"d-1\""), std::string::npos);

  // This value occurs nowhere else in the share's text, so it is searched for without quotes and
  // would be found even as part of a longer text.
  auto share = platform::decodeJsonText<BrenvoldShare>(R"({"managedPassword":"s3cret!","useSingleSignOn":false})");
  ASSERT_TRUE(share);
  EXPECT_EQ(platform::LogRedaction::redactJsonBody(platform::encodeJson(share.value()).dump()).find("s3cret!"),
            std::string::npos);
}

}  // namespace
}  // namespace brenvoldkit
