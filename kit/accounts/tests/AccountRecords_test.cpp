// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "kit/accounts/AcceptedTerm.h"
#include "kit/accounts/AuthenticationApi.h"
#include "kit/accounts/CustomLoginSettings.h"
#include "kit/accounts/Group.h"
#include "kit/accounts/LessonScheduleSettings.h"
#include "kit/accounts/LoginObject.h"
#include "kit/accounts/Organization.h"
#include "kit/accounts/RoleDto.h"
#include "kit/accounts/SettingsCodingWrapper.h"
#include "kit/accounts/StringListContainer.h"
#include "kit/accounts/User.h"
#include "kit/accounts/UserGroupInfo.h"
#include "kit/accounts/UserGroupsAndRoles.h"
#include "kit/accounts/UserInfoWrapper.h"
#include "platform/testing/JsonRoundTrips.h"

namespace brenvoldkit {
namespace {

using platform::Clock;
using platform::Json;

/// Checks one row: decoding the input writes back the output, or (output nullptr) fails.
using RoundTrip = void (*)(const platform::testing::RoundTripRow&);

// Each record type gives a different instantiation of expectRoundTrip, yet all of them share the
// RoundTrip signature. Rows for unrelated types can therefore sit in one array, with the type
// fixed by the pointer stored in the row.
template <class T>
constexpr RoundTrip reencode = &platform::testing::expectRoundTrip<T>;

// A failed decode is recorded with EXPECT because ASSERT expands to a bare return, which a
// function returning a value can't use. The caller then goes on with a default-built T, so its
// later checks may fail as well; the first reported failure is the one to read. T must be default
// constructible.
template <class T>
T decoded(std::string_view text) {
  auto record = platform::decodeJsonText<T>(text);
  EXPECT_TRUE(record.ok()) << (record.ok() ? "" : record.error().description());
  return record.ok() ? record.value() : T{};
}

// Names the epoch at the call site, since Date itself takes a bare number of seconds. Negative
// values lie before 2001: -86400 is one day earlier.
platform::Date since2001(double seconds) { return platform::Date{seconds}; }

// Only string literals belong in these pointers. Copies of a row share them, and the literals last
// for the whole run.
struct RoundTripCase {
  const char* name;
  // Decides which record type the row is decoded as; the JSON text alone doesn't say.
  RoundTrip codec;
  const char* input;
  /// What the record writes back: "" = the input itself, nullptr = decoding fails.
  const char* output = "";
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as RoundTripCase. Without it a failing row would be shown as raw bytes instead of its
// name.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// Has no state of its own; the row from GetParam() is all a test gets, so rows can't affect one
// another.
class RecordRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RecordRoundTrip, DecodesAndWritesBack) {
  const auto& c = GetParam();
  // The braces build a RoundTripRow by position: name, input, output. The codec member picks the
  // function and isn't passed on.
  c.codec({c.name, c.input, c.output});
}

// The rows pin down shared rules. A null optional key counts as absent and isn't written, so
// {"roles":null} gives {}, while an empty list is kept. Unrecognised enumeration text is written
// as "unknown", or "fallback" for a login provider type. A value of the wrong JSON kind fails the
// whole record, even deep inside a nested one, and so does a missing or null required key such as
// lessonScheduleHours. The version 9223372036854775807 is the largest signed 64-bit integer, which
// a double can't hold exactly. Names become test names, so keep them unique and purely
// alphanumeric.
const RoundTripCase kRoundTrips[] = {
    // Roles and group kinds.
    {"RoleFull", reencode<RoleDto>,
     R"({"uuid":"r1","type":"GROUP","name":"EDUCATION_USER","groupType":"SYSTEM_GROUP","groupSubtype":"TEACHER","systemPermission":true})"},
    {"RoleUnknownKindsWriteUnknown", reencode<RoleDto>, R"({"type":"ROBOT","groupType":7,"groupSubtype":"teacher"})",
     R"({"type":"unknown","groupType":"unknown","groupSubtype":"unknown"})"},
    {"RoleNullKindsStayAbsent", reencode<RoleDto>, R"({"type":null,"groupType":null,"uuid":null})", "{}"},
    {"RoleWrongTypedFlagFails", reencode<RoleDto>, R"({"systemPermission":"yes"})", nullptr},
    {"RolesAbsent", reencode<UserGroupsAndRoles>, R"({"roles":null})", "{}"},
    {"RolesEmpty", reencode<UserGroupsAndRoles>, R"({"roles":[]})"},

    // Users.
    {"UserEmpty", reencode<User>, "{}"},
    {"UserFull", reencode<User>,
     R"({"type":"USER","uuid":"u1","activated":true,"createdDate":0,"createdUser":"admin",
         "effectivePermissions":"ALL","email":"a@b.c","givenName":"Ada","lastLoggedTime":12.5,"locked":false,
         "modifiedDate":-3600,"modifiedUser":"admin","name":"ada","organizationUuid":"o1",
         "passwordChangeRequired":false,"phone":"+1","provider":"LOCAL","roles":["a","b"],
         "rolesObjects":[{"uuid":"r1","type":"GROUP"}],"surname":"Lovelace","sysRoles":[],"version":3})"},
    {"UserUnknownTypeWritesUnknown", reencode<User>, R"({"type":"ROBOT"})", R"({"type":"unknown"})"},
    {"UserRolesNullStaysAbsent", reencode<User>, R"({"roles":null})", "{}"},
    {"UserOnlyUuid", reencode<User>, R"({"uuid":"u1"})"},
    {"UserFractionalVersionFails", reencode<User>, R"({"version":3.5})", nullptr},
    {"UserDateAsTextFails", reencode<User>, R"({"createdDate":"2020-01-01T00:00:00Z"})", nullptr},
    {"UserBooleanAsTextFails", reencode<User>, R"({"activated":"true"})", nullptr},
    {"UserRoleElementOfWrongKindFails", reencode<User>, R"({"roles":["a",1]})", nullptr},
    {"UserDatesOfAnySize", reencode<User>,
     R"({"createdDate":-1e15,"lastLoggedTime":1700000000000,"modifiedDate":1.5e300})"},
    {"UserDateFractionsBeyondNanoseconds", reencode<User>,
     R"({"lastLoggedTime":1e-12,"modifiedDate":4503599627370495.5})"},

    // Organizations.
    {"OrganizationEmpty", reencode<Organization>, "{}"},
    {"OrganizationFull", reencode<Organization>,
     R"({"address":{"address":"Main St 1","city":"Bern","countryCode":"CH","postalCode":"3000"},
         "createdDate":1.5,"createdUser":"root","email":"o@b.c","fax":"1","licenseHandshakeDate":-10,
         "licenseModelName":"EDU","licenseModelUuid":"lm","licenseOrganizationUuid":"lo","licenseSignature":"sig",
         "modifiedDate":100,"modifiedUser":"root","name":"School","passwordPolicy":{"allowSimplePassword":false,
         "maximumPasswordAge":90,"minimumNumbersOfDigits":1,"minimumNumbersOfLowerCaseLetters":2,
         "minimumPasswordLength":8,"requiredNumbersOfSymbols":1},"phone":"2","propertyMap":{"a":"1","b":""},
         "uniqueName":"school","url":"https://school.example","uuid":"o1","version":9223372036854775807})"},
    {"OrganizationNullAddressStaysAbsent", reencode<Organization>, R"({"address":null})", "{}"},
    {"OrganizationEmptyAddress", reencode<Organization>, R"({"address":{}})"},
    {"OrganizationPartialPolicy", reencode<Organization>,
     R"({"passwordPolicy":{"minimumPasswordLength":8,"allowSimplePassword":true}})"},
    {"OrganizationNumberInPropertyMapFails", reencode<Organization>, R"({"propertyMap":{"a":"1","b":2}})", nullptr},
    {"OrganizationFractionalVersionFails", reencode<Organization>, R"({"version":1.5})", nullptr},
    {"OrganizationDatesOfAnySize", reencode<Organization>,
     R"({"createdDate":-1e10,"licenseHandshakeDate":9.3e9,"modifiedDate":1700000000000})"},
    {"OrganizationDateAsTextFails", reencode<Organization>, R"({"createdDate":"yesterday"})", nullptr},
    {"OrganizationAddressNotObjectFails", reencode<Organization>, R"({"address":"Main St"})", nullptr},
    {"OrganizationPolicyFlagAsNumberFails", reencode<Organization>, R"({"passwordPolicy":{"allowSimplePassword":1}})",
     nullptr},

    // Groups.
    {"GroupEmpty", reencode<Group>, "{}"},
    {"GroupFull", reencode<Group>,
     R"({"type":"GROUP","uuid":"g1","name":"Teachers","description":"all","groupType":"GROUP",
         "groupSubtype":"TEACHER","systemPermission":false,"roles":["r"],"rolesObjects":[{"uuid":"r"}],
         "members":["u1","u2"],"membersObjects":[{"uuid":"u1","type":"USER"}],"sysRoles":["s"],
         "organizationUuid":"o1","version":4,"modifiedDate":2.25,"modifiedUser":"m","createdDate":0,"createdUser":"c"})"},
    {"GroupUnknownGroupTypeWritesUnknown", reencode<Group>, R"({"groupType":"CLASS"})", R"({"groupType":"unknown"})"},
    {"GroupDatesOfAnySize", reencode<Group>, R"({"modifiedDate":1700000000000,"createdDate":-1700000000000})"},
    {"GroupDateAsTextFails", reencode<Group>, R"({"createdDate":"2001-01-01"})", nullptr},
    {"GroupMembersNotListFails", reencode<Group>, R"({"members":"u1"})", nullptr},

    // Current authorization.
    {"AuthorizationEmpty", reencode<UserInfoWrapper>, "{}"},
    {"AuthorizationFull", reencode<UserInfoWrapper>,
     R"({"user":{"uuid":"u1","name":"ada"},"organization":{"name":"School","uniqueName":"school"},
         "roles":[{"name":"EDUCATION_USER","type":"GROUP"}],"permissions":["APP_READ"],
         "licenseInfos":{"licenseModelName":"EDU"},"activeFeatureToggles":[],"serverFeatures":["MULTIPLE_VPP_TOKENS"]})"},
    {"AuthorizationSinglePermissionTextFails", reencode<UserInfoWrapper>, R"({"permissions":"APP_READ"})", nullptr},
    {"AuthorizationBadNestedOrganizationFails", reencode<UserInfoWrapper>,
     R"({"organization":{"propertyMap":{"a":1}}})", nullptr},

    // Login and terms.
    {"LoginObjectEmpty", reencode<LoginObject>, "{}"},
    {"LoginObjectWithTerm", reencode<LoginObject>,
     R"({"userName":"ada","orgaName":"school","password":"p","email":"e",
         "acceptedTerms":[{"action":"ACCEPT","type":"EULA","version":2}]})"},
    {"AcceptedTermUnknownActionWritesUnknown", reencode<AcceptedTerm>, R"({"action":"SIGN"})",
     R"({"action":"unknown"})"},
    {"AcceptedTermNullActionStaysAbsent", reencode<AcceptedTerm>, R"({"action":null,"type":"EULA"})",
     R"({"type":"EULA"})"},
    {"TermFull", reencode<Term>, R"({"type":"EULA","version":2,"text":"Be nice."})"},
    {"TermMissingTextFails", reencode<Term>, R"({"type":"EULA","version":2})", nullptr},
    {"TermVersionAsTextFails", reencode<Term>, R"({"type":"EULA","version":"2","text":"t"})", nullptr},

    // Lesson schedule.
    {"LessonScheduleOnlyHours", reencode<LessonScheduleSettings>, R"({"lessonScheduleHours":[]})"},
    {"LessonScheduleFullNeverWritesType", reencode<LessonScheduleSettings>,
     R"({"type":"LESSON_SCHEDULE","uuid":"s1","organizationUuid":"o1","timeZoneId":"Europe/Zurich",
         "lessonScheduleHours":[{"name":"1","description":"first","startTime":"08:15","endTime":"09:00"},{}]})",
     R"({"uuid":"s1","organizationUuid":"o1","timeZoneId":"Europe/Zurich",
         "lessonScheduleHours":[{"name":"1","description":"first","startTime":"08:15","endTime":"09:00"},{}]})"},
    {"LessonScheduleWithoutHoursFails", reencode<LessonScheduleSettings>, R"({"uuid":"s1"})", nullptr},
    {"LessonScheduleNullHoursFails", reencode<LessonScheduleSettings>, R"({"lessonScheduleHours":null})", nullptr},
    {"LessonHourTimesUnderTheirWireKeys", reencode<LessonScheduleHour>,
     R"({"startTimeString":"07:00","startTime":"08:15","endTime":"09:00"})",
     R"({"startTime":"08:15","endTime":"09:00"})"},

    // Custom login settings.
    {"CustomLoginNoProviders", reencode<CustomLoginSettings>,
     R"({"customLogoAvailable":false,"ssoAvailable":true,"loginProviders":[]})"},
    {"CustomLoginProviders", reencode<CustomLoginSettings>,
     R"({"organizationName":"School","customLogoAvailable":true,"ssoAvailable":true,"loginProviders":[
         {"providerName":"Campus","providerValue":"campus","providerType":"SAML2"},
         {"providerName":"Cloud","providerValue":"cloud","providerType":"OIDC"}]})"},
    {"CustomLoginUnknownProviderTypeWritesFallback", reencode<CustomLoginSettings>,
     R"({"customLogoAvailable":false,"ssoAvailable":true,"loginProviders":[
         {"providerName":"X","providerValue":"x","providerType":"KERBEROS"}]})",
     R"({"customLogoAvailable":false,"ssoAvailable":true,"loginProviders":[
         {"providerName":"X","providerValue":"x","providerType":"fallback"}]})"},
    {"CustomLoginWithoutSsoFlagFails", reencode<CustomLoginSettings>,
     R"({"customLogoAvailable":false,"loginProviders":[]})", nullptr},
    {"CustomLoginNullProvidersFails", reencode<CustomLoginSettings>,
     R"({"customLogoAvailable":false,"ssoAvailable":true,"loginProviders":null})", nullptr},
    {"CustomLoginProviderWithoutTypeFails", reencode<CustomLoginSettings>,
     R"({"customLogoAvailable":false,"ssoAvailable":true,"loginProviders":[{"providerName":"X","providerValue":"x"}]})",
     nullptr},

    // User-group lookup.
    {"UserGroupInfoOnlyUuid", reencode<UserGroupInfo>, R"({"uuid":"u1"})"},
    {"UserGroupInfoUnknownType", reencode<UserGroupInfo>, R"({"uuid":"u1","name":"Ada","type":"DEVICE"})",
     R"({"uuid":"u1","name":"Ada","type":"unknown"})"},
    {"UserGroupInfoNumberAsNameFails", reencode<UserGroupInfo>, R"({"name":5})", nullptr},
    {"StringListEmptyStillWritten", reencode<StringListContainer>, R"({"values":[]})"},
    {"StringListWithoutValuesFails", reencode<StringListContainer>, "{}", nullptr},
};

// The generator replaces GoogleTest's default index with the row's name, giving for instance
// Accounts/RecordRoundTrip.DecodesAndWritesBack/RoleFull. A single row can then be run by filter,
// and inserting a row doesn't rename the others.
INSTANTIATE_TEST_SUITE_P(Accounts, RecordRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AccountRecords, DatesAreSecondsSince2001) {
  auto user = decoded<User>(R"({"createdDate":0,"lastLoggedTime":1.5,"modifiedDate":1700000000})");
  // The fields are optional, and an empty optional never equals a value, so this also proves that
  // 0 is read as a real date and not as "not set".
  EXPECT_EQ(user.createdDate, since2001(0));
  EXPECT_EQ(user.lastLoggedTime, since2001(1.5));
  // A large whole number is taken as that many seconds.
  EXPECT_EQ(user.modifiedDate, Clock::Wall{std::chrono::seconds{978307200}} + std::chrono::seconds{1700000000});

  // Far beyond what a wall time point holds: kept exactly, and clamped only when turned into one.
  auto far = decoded<User>(R"({"lastLoggedTime":1700000000000,"createdDate":-1700000000000})");
  // 1.7e12 seconds is roughly 54,000 years, and the record still holds the exact number.
  EXPECT_EQ(far.lastLoggedTime, platform::Date{1.7e12});
  // Conversion saturates at the end on the same side as the sign: a far future date gives max()
  // and a far past one min(), with no wrap-around into a plausible but false time.
  EXPECT_EQ(far.lastLoggedTime->wall(), Clock::Wall::max());
  EXPECT_EQ(far.createdDate->wall(), Clock::Wall::min());
  // Encoding starts from the stored seconds and not from the clamped wall time, so a date out of
  // range survives being read and saved again.
  EXPECT_EQ(platform::encodeJson(far)["lastLoggedTime"], Json(1700000000000.0));

  // Groups and organizations must use the same epoch as users; -86400 is the start of 31 December
  // 2000.
  auto group = decoded<Group>(R"({"createdDate":-86400})");
  EXPECT_EQ(group.createdDate, since2001(-86400));
  auto organization = decoded<Organization>(R"({"licenseHandshakeDate":0.25})");
  EXPECT_EQ(organization.licenseHandshakeDate, since2001(0.25));
  // Only createdDate is set, and the expected object has that one key: the members left empty must
  // not appear, not even as null.
  EXPECT_EQ(platform::encodeJson(Organization{.createdDate = since2001(0)}), Json::parse(R"({"createdDate":0.0})"));
}

// Two layers treat unrecognised text differently. enumFromRawValue reports it as nullopt, while
// decoding a record turns it into the enumerator unknown, so one new server value doesn't make the
// whole record unreadable. Both compare case-sensitively.
TEST(AccountRecords, EnumerationsReadTheirTextsExactly) {
  EXPECT_EQ(decoded<RoleDto>(R"({"groupSubtype":"TEACHER"})").groupSubtype, GroupSubtype::teacher);
  EXPECT_EQ(decoded<RoleDto>(R"({"groupSubtype":"teacher"})").groupSubtype, GroupSubtype::unknown);
  EXPECT_EQ(decoded<RoleDto>(R"({"type":"USER"})").type, RoleType::user);
  // An absent key leaves the optional empty, which is distinct from unknown: that one means a
  // value arrived but wasn't recognised.
  EXPECT_EQ(decoded<RoleDto>(R"({"uuid":"r"})").type, std::nullopt);

  EXPECT_EQ(platform::enumFromRawValue<GroupType>("SYSTEM_GROUP"), GroupType::systemGroup);
  EXPECT_EQ(platform::enumFromRawValue<GroupType>("System_Group"), std::nullopt);
  // The text "unknown" is itself a raw value, so what encoding writes for an unrecognised kind
  // reads back as the same enumerator.
  EXPECT_EQ(platform::enumFromRawValue<GroupType>("unknown"), GroupType::unknown);
  // Enumerator name and wire text can differ: openID is spelled "OIDC" in JSON. Renaming the
  // enumerator must leave the text alone.
  EXPECT_EQ(platform::enumFromRawValue<LoginProviderType>("OIDC"), LoginProviderType::openID);
  EXPECT_EQ(platform::enumFromRawValue<LoginProviderType>("oidc"), std::nullopt);
  EXPECT_EQ(platform::enumFromRawValue<SettingsType>("LESSON_SCHEDULE"), SettingsType::lessonSchedule);
  EXPECT_EQ(platform::enumFromRawValue<TermAction>("Accept"), std::nullopt);
  EXPECT_EQ(platform::enumFromRawValue<UserInfoWrapper::ServerFeature>("multiple_vpp_tokens"), std::nullopt);
}

// Both parts must be set for them to be joined with a space; otherwise name is used, and failing
// that an empty string. A given name alone is never shown: "Ada" without a surname or name gives
// "".
TEST(AccountRecords, FullNamePrefersGivenAndSurname) {
  // Set but empty differs from missing. Two empty parts still count as set, so they join to a
  // single space and the name "ada" is passed over.
  struct Case {
    std::optional<std::string> givenName, surname, name;
    std::string fullName;
  } cases[] = {
      {"Ada", "Lovelace", "ada", "Ada Lovelace"},     {"Ada", std::nullopt, "ada", "ada"},
      {"Ada", std::nullopt, std::nullopt, ""},        {"", "", "ada", " "},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // A fresh User for each row keeps a value from the previous row from filling a field that this
    // row leaves empty.
    User user;
    user.givenName = c.givenName;
    user.surname = c.surname;
    user.name = c.name;
    // The dash only marks a missing part in the failure message, so that it can be told from an
    // empty one.
    EXPECT_EQ(user.fullName(), c.fullName) << c.givenName.value_or("-") << "/" << c.surname.value_or("-");
  }
}

TEST(AccountRecords, HasFeatureMatchesAnyElementExactly) {
  const auto feature = UserInfoWrapper::ServerFeature::multipleVppTokens;
  // A missing list answers false just as an empty one does, so callers needn't check for the list
  // first.
  EXPECT_FALSE(decoded<UserInfoWrapper>("{}").hasFeature(feature));
  EXPECT_FALSE(decoded<UserInfoWrapper>(R"({"serverFeatures":[]})").hasFeature(feature));
  // decoded() also expects success here, so unrecognised feature text must neither fail the record
  // nor match.
  EXPECT_FALSE(decoded<UserInfoWrapper>(R"({"serverFeatures":["multiple_vpp_tokens"]})").hasFeature(feature));
  // The unrecognised "A" in front must not end the search or spoil the elements after it.
  EXPECT_TRUE(decoded<UserInfoWrapper>(R"({"serverFeatures":["A","MULTIPLE_VPP_TOKENS"]})").hasFeature(feature));
}

TEST(AccountRecords, AuthorizationSharesUserAndOrganization) {
  auto info = decoded<UserInfoWrapper>(R"({"user":{"uuid":"u1"},"organization":null})");
  // Has to be an ASSERT: the next line dereferences the pointer, and a null one would crash the
  // test program.
  ASSERT_NE(info.user, nullptr);
  EXPECT_EQ(info.user->uuid, "u1");
  // A null organization gives a null pointer, not an empty Organization, so users of the record
  // must check before dereferencing.
  EXPECT_EQ(info.organization, nullptr);
  // Copying the wrapper copies the pointer and not the User behind it. The name set through the
  // copy therefore shows up in the original, and code that edits a user changes it for every
  // holder of that wrapper's copies.
  auto copy = info;
  copy.user->name = "ada";
  EXPECT_EQ(info.user->name, "ada");
}

TEST(AccountRecords, LoginObjectDictionaryHoldsOnlyWhatIsSet) {
  LoginObject login;
  // With nothing set the result is an empty object, not an empty optional.
  EXPECT_EQ(login.loginObjectDictionary(), Json::object());

  login.userName = "ada";
  login.password = "secret";
  // Both sides go through nlohmann::json, whose objects compare without regard to key order, so
  // the order in which the dictionary emits its keys doesn't matter. The exact match also shows
  // that the unset email, orgaName and acceptedTerms leave no key behind.
  EXPECT_EQ(nlohmann::json::parse(login.loginObjectDictionary()->dump()),
            nlohmann::json::parse(R"({"userName":"ada","password":"secret"})"));

  // Filled by position: action, type, version.
  login.acceptedTerms = {{TermAction::accept, "EULA", 2}};
  auto terms = (*login.loginObjectDictionary())["acceptedTerms"];
  // Guards the terms[0] accesses below, which need at least one element.
  ASSERT_EQ(terms.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(terms[0].dump()),
            nlohmann::json::parse(R"({"action":"ACCEPT","type":"EULA","version":2})"));
  // The comparison above can't catch this, because nlohmann::json treats 2 and 2.0 as equal. The
  // version has to go out as an integer, not a floating-point number.
  EXPECT_TRUE(terms[0]["version"].is_number_integer());
}

TEST(AccountRecords, ExtractTermsToAccept) {
  // Turns plain text into the optional data the function takes, and keeps "no body at all" apart
  // from an empty body.
  auto extract = [](std::optional<std::string> body) {
    return AuthenticationApi::extractTermsToAccept(body ? std::optional(platform::dataFromString(*body))
                                                        : std::nullopt);
  };
  auto terms = extract(R"({"message":"accept","terms":[{"type":"EULA","version":3,"text":"Be nice."}]})");
  ASSERT_TRUE(terms);
  EXPECT_EQ(*terms, (std::vector<Term>{{"EULA", 3, "Be nice."}}));
  // A valid body without terms yields an empty vector. Callers can tell "nothing to accept" from
  // nullopt, which stands for a body that couldn't be read.
  EXPECT_EQ(extract(R"({"message":"accept","terms":[]})"), std::vector<Term>{});

  // One defect spoils the whole body: no message, even though it isn't part of the result, a
  // version as text, a version missing, no terms list, something other than JSON, or no
  // characters. Each gives nullopt, not a partial list or an exception.
  for (const char* bad :
       {R"({"terms":[{"type":"EULA","version":3,"text":"t"}]})",
        R"({"message":"m","terms":[{"type":"EULA","version":"3","text":"t"}]})",
        R"({"message":"m","terms":[{"type":"EULA","text":"t"}]})", R"({"message":"m"})", "<html>451</html>", ""}) {
    EXPECT_EQ(extract(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(extract(std::nullopt), std::nullopt);
}

TEST(AccountRecords, LessonHourTimes) {
  auto hour = decoded<LessonScheduleHour>(R"({"startTime":"08:15","endTime":"09:00"})");
  // The member startTimeString holds the text of the JSON key "startTime"; startTime() is the
  // parsed form of that text.
  EXPECT_EQ(hour.startTimeString, "08:15");
  EXPECT_EQ(hour.startTime(), (LessonScheduleHour::TimeOfDay{8, 15}));
  EXPECT_EQ(hour.endTime(), (LessonScheduleHour::TimeOfDay{9, 0}));
  // Without a text there is nothing to parse, so the result is nullopt and not midnight, which is
  // the valid time {0, 0}.
  EXPECT_EQ(decoded<LessonScheduleHour>("{}").startTime(), std::nullopt);

  // The hour may have one or two digits and runs from 0 to 23; minutes need exactly two, from 00
  // to 59. So "7:05" is read as {7, 5} but "08:5" is refused. The whole text must match, which
  // rules out a leading space, a sign or trailing seconds.
  struct Case {
    const char* text;
    std::optional<LessonScheduleHour::TimeOfDay> time;
  } cases[] = {
      {"00:00", LessonScheduleHour::TimeOfDay{0, 0}},
      {"23:59", LessonScheduleHour::TimeOfDay{23, 59}},
      {"7:05", LessonScheduleHour::TimeOfDay{7, 5}},
      {"24:00", std::nullopt},
      {"12:60", std::nullopt},
      {"first hour", std::nullopt},
      {"", std::nullopt},
      {"08:15:00", std::nullopt},
      {" 08:15", std::nullopt},
      {"08:5", std::nullopt},
      {"-1:30", std::nullopt},
      {"123:00", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LessonScheduleHour::parseTimeOfDay(std::string(c.text)), c.time) << c.text;
  }
}

// The wrapper reads "type" first and uses it to choose which concrete settings record decodes the
// same object.
TEST(AccountRecords, SettingsWrapperDispatchesOnType) {
  auto schedule = platform::decodeJsonText<SettingsCodingWrapper>(
      R"({"type":"LESSON_SCHEDULE","uuid":"s1","lessonScheduleHours":[]})");
  ASSERT_TRUE(schedule.ok());
  ASSERT_NE(schedule.value().wrapped, nullptr);
  EXPECT_EQ(schedule.value().wrapped->type(), SettingsType::lessonSchedule);
  // Borrows the object from wrapped, which keeps ownership, so lessons is valid only as long as
  // schedule is. The cast checks the actual class, beyond what type() reports.
  auto* lessons = dynamic_cast<LessonScheduleSettings*>(schedule.value().wrapped.get());
  ASSERT_NE(lessons, nullptr);
  EXPECT_TRUE(lessons->lessonScheduleHours.empty());
  EXPECT_EQ(lessons->uuid, "s1");
  // Written back without "type".
  EXPECT_EQ(nlohmann::json::parse(schedule.value().toJson()->dump()),
            nlohmann::json::parse(R"({"uuid":"s1","lessonScheduleHours":[]})"));

  // A type that is unrecognised, null or not even text still decodes successfully, but to a null
  // wrapped and no JSON. Success alone therefore doesn't mean there are settings: check wrapped
  // before using it.
  for (const char* unknown : {R"({"type":"ROOM_PLAN","x":1})", R"({"type":null})", R"({"type":5})"}) {
    auto wrapper = platform::decodeJsonText<SettingsCodingWrapper>(unknown);
    ASSERT_TRUE(wrapper.ok()) << unknown;
    EXPECT_EQ(wrapper.value().wrapped, nullptr) << unknown;
    EXPECT_EQ(wrapper.value().toJson(), std::nullopt);
  }

  // Leaving the key out is an error, unlike a null type, which is accepted above.
  EXPECT_FALSE(platform::decodeJsonText<SettingsCodingWrapper>(R"({"lessonScheduleHours":[]})").ok());
  // Once the type is recognised, a failure of the inner record, here the missing
  // lessonScheduleHours, fails the wrapper too and isn't hidden behind a null wrapped.
  EXPECT_FALSE(platform::decodeJsonText<SettingsCodingWrapper>(R"({"type":"LESSON_SCHEDULE"})").ok());
  // No record class belongs to unknown, so the lookup gives null, and callers must allow for that.
  EXPECT_EQ(settingsMetatype(SettingsType::unknown), nullptr);
}

}  // namespace
}  // namespace brenvoldkit
