// SPDX-License-Identifier: Apache-2.0
// The older request path without a network: building the request and reading the answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/core/BrenvoldApi.h"
#include "kit/core/InvitationRequests.h"
#include "kit/testing/FakeDependencies.h"
#include "kit/testing/RecordingRequestDelegate.h"
#include "platform/foundation/Bundle.h"

namespace brenvoldkit {
namespace {

using platform::Data;
using platform::HTTPURLResponse;
using testing::FakeDependencies;
using testing::RecordingRequestDelegate;
using testing::RequestOutcome;
using Kind = InviteRequestError::Kind;

// Drives the older requests without sending them: the tests build URL requests, or hand made-up
// answers to handleResponse and read what a recording delegate noted. SetUp installs the fake
// dependencies, from which a built request takes its timeout and device key. The two invitation
// requests judge answers in different orders: the check puts a transport error first, while the
// acceptance lets a readable object with a response win over it. Each table row therefore names
// the one ending that its request must report.
class LegacyPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dependencies->timeout = platform::Seconds(17);
    dependencies->deviceKey = "key";
    setupBrenvoldApi(dependencies);
  }
  // The fixture keeps its own pointer so that a test can read prepareCalls afterwards. Each test
  // gets a new fixture object, so the count starts afresh.
  std::shared_ptr<FakeDependencies> dependencies = std::make_shared<FakeDependencies>();
};

// Optional, so that a row can put std::nullopt in its place for no response.
std::optional<HTTPURLResponse> status(int code) {
  return HTTPURLResponse(*platform::URL::fromString("https://s.example/"), code, {});
}
// An empty text gives data that is present but empty. The check tells the two apart: a 200 with
// empty bytes ends in the reader's error, one without bytes in wrongHttpStatus.
std::optional<Data> bytes(std::string_view text) { return platform::dataFromString(text); }

// The smallest request that can be built: its URL is fixed and it ignores answers, so all else in
// the built request comes from the base class and the dependencies.
struct ExampleRequest final : APIRequest {
  Result<platform::URL, platform::ErrorPtr> getURL() const override {
    return Result<platform::URL, platform::ErrorPtr>::success(*platform::URL::fromString("https://s.example/x"));
  }
  void handleResponse(const std::optional<Data>&, const std::optional<HTTPURLResponse>&,
                      const platform::ErrorPtr&) override {}
};

TEST_F(LegacyPathTest, BuildingTheRequestRunsTheHookBeforeTheRequestsOwnHeaders) {
  ExampleRequest request;
  request.httpMethod = BVHttpMethod::patch;
  request.httpBody = platform::dataFromString("{}");
  // Accept is also set by the hook, X-One comes twice, and the last header has no name, which must
  // not make the build fail.
  request.httpHeaders = std::vector<BVHttpHeader>{
      {"Accept", "application/json"}, {"X-One", "1"}, {"X-One", "2"}, {std::nullopt, "ignored"}};
  auto built = request.buildUrlRequest();
  ASSERT_TRUE(built);
  const auto& r = built.value();
  EXPECT_EQ(r.url().absoluteString(), "https://s.example/x");
  EXPECT_EQ(r.httpMethod(), "PATCH");
  EXPECT_EQ(r.timeoutInterval(), platform::Seconds(17));
  EXPECT_EQ(r.cachePolicy(), platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData);
  EXPECT_EQ(r.httpBody(), platform::dataFromString("{}"));
  // Values are added, not replaced. The hook's value stands first because the hook ran first; in
  // the other order the request's own application/json would lead.
  EXPECT_EQ(r.value("Accept"), "application/json; charset=utf-8, application/json");
  EXPECT_EQ(r.value("X-One"), "1, 2");
  EXPECT_EQ(r.value("Brenvold-Device-Key"), "key");
  EXPECT_EQ(dependencies->prepareCalls, 1);

  ExampleRequest bare;
  // A body that was never set stays absent and does not become empty data.
  EXPECT_FALSE(bare.buildUrlRequest().value().httpBody());
  EXPECT_EQ(platform::enumFromRawValue<BVHttpMethod>("get"), std::nullopt);
  EXPECT_EQ(platform::enumFromRawValue<BVHttpMethod>("DELETE"), BVHttpMethod::delete_);
}

TEST_F(LegacyPathTest, CheckReadsItsAnswer) {
  struct Row {
    const char* name;
    std::optional<Data> data;
    std::optional<HTTPURLResponse> response;
    bool transportError;
    const char* expected;
  };
  // A transport error wins over a good 200, and a missing response over good bytes. 404 has its
  // own kind, while 422 and 500 share wrongHttpStatus. With status 200 only a JSON object
  // succeeds: empty bytes and a list both end in the reader's error.
  const Row rows[] = {
      {"transport error first", bytes("{}"), status(200), true, "network"},
      {"no response", bytes("{}"), std::nullopt, false, "noHttpResponse"},
      {"404 with an object", bytes(R"({"a":1})"), status(404), false, "invitationExpired"},
      {"200 object", bytes(R"({"user":{}})"), status(200), false, "success"},
      {"200 without bytes", std::nullopt, status(200), false, "wrongHttpStatus"},
      {"200 empty", bytes(""), status(200), false, "reader"},
      {"200 list", bytes("[1]"), status(200), false, "reader"},
      {"422", bytes("{}"), status(422), false, "wrongHttpStatus"},
      {"500", bytes("{}"), status(500), false, "wrongHttpStatus"},
  };
  for (const auto& row : rows) {
    // A new recorder for each row keeps the call count to that row, so 1 means that the delegate
    // was told exactly once.
    auto recorder = std::make_shared<RecordingRequestDelegate>();
    auto request = std::make_shared<InvitationGetRequest>("https://s.example", "u", "p", recorder);
    platform::ErrorPtr error;
    if (row.transportError) error = std::make_shared<platform::NetworkError>(platform::NetworkError::Kind::timedOut);
    request->handleResponse(row.data, row.response, error);
    const auto& o = recorder->outcome;
    EXPECT_EQ(o.calls, 1) << row.name;
    // An error of a type not listed here ends as the question mark, which no row expects, so it
    // fails the row.
    std::string got = o.success                                                          ? "success"
                      : inviteRequestErrorKind(o.error)                                  ? "invite"
                      : std::dynamic_pointer_cast<const platform::NetworkError>(o.error) ? "network"
                      : std::dynamic_pointer_cast<const JsonCodingError>(o.error)        ? "reader"
                                                                                         : "?";
    if (got == "invite") {
      // The kind's number is the index, so the names must follow the order of the enum from zero:
      // 8 picks invitationExpired. A kind added to the enum needs its name at the same place here,
      // or the lookup gives a wrong name or runs past the end.
      static const char* names[] = {"invalidURL",        "noPassword",     "noUserUuid",      "noNewPassword",
                                    "noGivenName",       "noSurname",      "noUsername",      "noEmail",
                                    "invitationExpired", "noHttpResponse", "wrongHttpStatus", "invalidPassword"};
      got = names[static_cast<int>(*inviteRequestErrorKind(o.error))];
    }
    EXPECT_EQ(got, row.expected) << row.name;
    // The check passes on no message, whatever the ending.
    EXPECT_EQ(o.message, std::nullopt) << row.name;
  }
}

TEST_F(LegacyPathTest, AcceptanceReadsItsAnswer) {
  struct Row {
    const char* name;
    std::optional<Data> data;
    std::optional<HTTPURLResponse> response;
    bool transportError;
    std::optional<Kind> expected;  // no value: success (or the transport error, below)
    std::optional<std::string> message;
  };
  // The bytes are judged before the transport error: cut-off JSON gives noHttpResponse although a
  // timeout is at hand, and an object with status 200 succeeds beside one. Bytes that are not JSON
  // give noHttpResponse even with a response. 422 means invalidPassword here, unlike in the check,
  // and the body's message is passed on with 422 and 404.
  const Row rows[] = {
      {"partial bytes, no response, transport error", bytes("{\"a\""), std::nullopt, true, Kind::noHttpResponse, {}},
      {"object with response and transport error", bytes("{}"), status(200), true, std::nullopt, {}},
      {"no bytes and no error", std::nullopt, std::nullopt, false, Kind::noHttpResponse, {}},
      {"201 object", bytes(R"({"uuid":"u"})"), status(201), false, std::nullopt, {}},
      {"422 with message", bytes(R"({"message":"too short"})"), status(422), false, Kind::invalidPassword, "too short"},
      {"404 object", bytes(R"({"message":"gone"})"), status(404), false, Kind::wrongHttpStatus, "gone"},
      {"200 not JSON", bytes("<html>"), status(200), false, Kind::noHttpResponse, {}},
  };
  for (const auto& row : rows) {
    auto recorder = std::make_shared<RecordingRequestDelegate>();
    // The invitation can stay empty, since only the reading of the answer is tested.
    auto request = InvitationUpdateRequest::create({}, "https://s.example", "u", recorder);
    platform::ErrorPtr error;
    if (row.transportError) error = std::make_shared<platform::NetworkError>(platform::NetworkError::Kind::timedOut);
    request->handleResponse(row.data, row.response, error);
    const auto& o = recorder->outcome;
    EXPECT_EQ(o.calls, 1) << row.name;
    // A row without an expected kind claims two things: success was told, and no invite error came
    // with it. A transport error that is passed on would fail the first, so that case stands after
    // the table.
    EXPECT_EQ(o.success, !row.expected) << row.name;
    EXPECT_EQ(inviteRequestErrorKind(o.error), row.expected) << row.name;
    EXPECT_EQ(o.message, row.message) << row.name;
  }
  // Without bytes the transport error itself is told.
  auto recorder = std::make_shared<RecordingRequestDelegate>();
  auto request = InvitationUpdateRequest::create({}, "https://s.example", "u", recorder);
  // The table's row without bytes and without an error ends as noHttpResponse; the error given
  // here is the only difference.
  request->handleResponse(std::nullopt, std::nullopt,
                          std::make_shared<platform::NetworkError>(platform::NetworkError::Kind::timedOut));
  EXPECT_TRUE(std::dynamic_pointer_cast<const platform::NetworkError>(recorder->outcome.error));
}

TEST_F(LegacyPathTest, InvitationBodyAndUrls) {
  // Unset fields are written as null and not left out, so the body has the same keys in the same
  // order for every invitation.
  EXPECT_EQ(platform::writeJson(BVInvitation{}.invitationDictionary()),
            R"({"oldPassword":null,"newPassword":null,"givenName":null,"surname":null,"username":null,"email":null})");
  // The fields go by position, and their order is not that of the JSON: the username is third here
  // but fifth in the body, behind both names.
  auto request = InvitationUpdateRequest::create({"old", "new", "user", "First", "Last", "e@x"},
                                                 "https://s.example/base", "", nullptr);
  EXPECT_EQ(
      platform::stringFromData(*request->httpBody),
      R"({"oldPassword":"old","newPassword":"new","givenName":"First","surname":"Last","username":"user","email":"e@x"})");
  // An empty uuid stays allowed; the host's own path is kept.
  EXPECT_EQ(request->getURL().value().absoluteString(),
            "https://s.example/base/vizaz/security/rest/users//invitations");

  // The user part must stay one path segment. A plain .. would be resolved as the parent folder,
  // so its dots are encoded as %2E%2E, and the space in the password becomes %20.
  auto check = std::make_shared<InvitationGetRequest>("http://127.0.0.1:8080", "..", "a b", nullptr);
  EXPECT_EQ(check->getURL().value().absoluteString(),
            "http://127.0.0.1:8080/vizaz/security/rest/users/%2E%2E/invitations?password=a%20b");
  EXPECT_EQ(check->httpHeaders->size(), 1u);
  EXPECT_EQ(request->httpHeaders->size(), 2u);
}

TEST_F(LegacyPathTest, TextThatIsNotUtf8GoesIntoTheBodyWithReplacementCharacters) {
  auto recorder = std::make_shared<RecordingRequestDelegate>();
  auto request = InvitationUpdateRequest::create({"\xff"}, "https://s.example", "u", recorder);
  // The delegate hears nothing from create, so the bad byte is not reported as a failure; it shows
  // only in the body.
  EXPECT_EQ(recorder->outcome.calls, 0);
  ASSERT_TRUE(request->httpBody);
  // Searching backwards from position 0 can match only at the start, so this checks a prefix and
  // leaves the other fields open.
  EXPECT_EQ(platform::stringFromData(*request->httpBody).rfind("{\"oldPassword\":\"\uFFFD\"", 0), 0u);
}

TEST_F(LegacyPathTest, ErrorDescriptionsComeFromTheMainBundle) {
  auto folder = std::filesystem::temp_directory_path() / "kit-core-bundle-test";
  std::filesystem::create_directories(folder / "en.lproj");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the bundle is made from the folder.
  std::ofstream(folder / "en.lproj/Localizable.strings") << "\"InvitationExpired\" = \"Link too old\";\n";
  platform::Bundle::setMainForTesting(std::make_shared<platform::Bundle>(folder));
  EXPECT_EQ(InviteRequestError(Kind::invitationExpired).localizedDescription(), "Link too old");
  // The strings file holds only the InvitationExpired key, so these two texts are fallbacks: one
  // of the kind's own, and a general one for noEmail.
  EXPECT_EQ(InviteRequestError(Kind::wrongHttpStatus).errorDescription(), "Wrong HTTP status");
  EXPECT_EQ(InviteRequestError(Kind::noEmail).errorDescription(), "Unknown error");
  EXPECT_EQ(InviteRequestError(Kind::noEmail), InviteRequestError(Kind::noEmail));
  EXPECT_FALSE(InviteRequestError(Kind::noEmail) == InviteRequestError(Kind::invitationExpired));
  // The main bundle is shared by the whole process, so it is reset before its folder goes;
  // otherwise later tests would still use this one.
  platform::Bundle::setMainForTesting(nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brenvoldkit
