// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OlderClientTestSupport.h"
#include "app/olderclient/URLConnectionHandler.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/testing/ScratchPath.h"

namespace brenvold::testing {
namespace {

using platform::testing::FakeResponse;
using platform::testing::RecordedRequest;

/// A handler that keeps what its connection told it.
class ProbeHandler : public URLConnectionHandler {
 public:
  using URLConnectionHandler::URLConnectionHandler;
  // Keeps a shared pointer to the connection before dropConnection() is called, so a test can
  // still read status, body and text after the handler has let go of it.
  void connectionDidFinishLoading(URLConnection& connection) override {
    finished.push_back(connection.statusCode());
    last = connection.shared_from_this();
    dropConnection();
  }
  // A failure leaves `last` as it was. For a handler that has run nothing else it stays null, so
  // load() then returns null.
  void didFailWithError(URLConnection&, const platform::NetworkError& error) override {
    failures.push_back(error.kind());
    dropConnection();
  }
  // Counts both outcomes, so a wait on ends() stops on a failure as well as on a success. The
  // count grows over the handler's whole life: a second load on the same handler must wait for 2,
  // not 1.
  int ends() const { return static_cast<int>(finished.size() + failures.size()); }

  std::vector<std::int64_t> finished;
  std::vector<platform::NetworkError::Kind> failures;
  // Null until a connection has finished; later finishes replace it.
  std::shared_ptr<URLConnection> last;
};

class OlderHttpClientTest : public OlderClientTest {
 protected:
  // Runs one GET to its end through a fresh handler. The start is checked with EXPECT because
  // googletest's fatal ASSERT macros work only in functions that return void. The result outlives
  // the local handler through `last`, and is null if the load failed, which the callers do not
  // check before they use it.
  std::shared_ptr<URLConnection> load(const std::string& path, const FakeResponse& answer) {
    server.route("GET", path, answer);
    auto handler = URLConnectionHandler::handler<ProbeHandler>(session);
    EXPECT_TRUE(handler->connectionWithRequest(*handler->requestWithUrlString(server.url(path))));
    pumpUntil([&] { return handler->ends() == 1; });
    return handler->last;
  }
};

TEST_F(OlderHttpClientTest, RequestsCarryTheUserAgentJsonAcceptAndDeviceHeadersOfTheSession) {
  session->deviceKey = "device-key";
  session->deviceUuid = "DEVICE-UUID";
  session->timeout = 12.5;
  for (auto [device, agent] :
       {std::pair{platform::DeviceInfo::phone(), "iPhone"}, std::pair{platform::DeviceInfo::tablet(), "iPad"}}) {
    // The device is set before the request is made and loaded. The setter hands back the one it
    // replaced, which the last line of the loop body puts back.
    auto previous = platform::DeviceInfo::setCurrentForTesting(device);
    // Forgets what the server recorded in the first pass, so the count of 1 and index 0 below
    // belong to this pass.
    server.clearRequests();
    server.route("GET", "/x", FakeResponse::json("{}"));
    auto handler = URLConnectionHandler::handler<ProbeHandler>(session);
    auto request = *handler->requestWithUrlString(server.url("/x?a=1"));
    EXPECT_EQ(request.cachePolicy(), platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData);
    EXPECT_FLOAT_EQ(request.timeoutInterval().count(), 12.5);
    EXPECT_EQ(request.httpMethod(), "GET");
    // Each bound field is flattened to "name=value@base", so one comparison checks names, values,
    // bases and their order together.
    std::vector<std::string> bound;
    for (const auto& field : request.originBoundHeaderFields()) {
      bound.push_back(field.name + "=" + field.value + "@" + field.base.absoluteString());
    }
    EXPECT_EQ(bound, (std::vector<std::string>{"Brenvold-Device-Key=device-key@" + server.baseUrl(),
                                               "Brenvold-Device-Uuid=DEVICE-UUID@" + server.baseUrl()}));
    EXPECT_FALSE(request.value("Brenvold-Device-Key")) << "never a plain header field";

    ASSERT_TRUE(handler->connectionWithRequest(request));
    pumpUntil([&] { return handler->ends() == 1; });
    // Fatal, because the next line indexes the first recorded request.
    ASSERT_EQ(server.requestCount(), 1u);
    auto sent = server.requests()[0];
    // Only the device word differs between the passes; the iPad pass also expects "CPU iPhone OS
    // 3_0".
    EXPECT_EQ(sent.header("User-Agent"),
              "Mozilla/5.0 (" + std::string(agent) + "; U; CPU iPhone OS 3_0 like Mac OS X)");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_FALSE(sent.header("Content-Type"));
    platform::DeviceInfo::setCurrentForTesting(previous);
  }
}

// All steps work on one request, so each shows what it changes and what it leaves from the step
// before.
TEST_F(OlderHttpClientTest, RequestCategoryBodiesAndAuthorization) {
  platform::URLRequest request(*platform::URL::fromString("http://127.0.0.1/"));
  URLRequestUserAgent::setJsonBody(request, std::nullopt, "PUT");
  EXPECT_EQ(request.httpMethod(), "PUT");
  EXPECT_FALSE(request.httpBody());
  EXPECT_FALSE(request.value("Content-Type")) << "no object, no content type";

  // No method is passed here, so the PUT set by the first call has to survive.
  URLRequestUserAgent::setJsonBody(request, nlohmann::json{{"a", 1}}, std::nullopt);
  EXPECT_EQ(platform::stringFromData(*request.httpBody()), R"({"a":1})");
  EXPECT_EQ(request.value("Content-Type"), "application/json");
  EXPECT_EQ(request.httpMethod(), "PUT");

  // Replaces body, content type and method together; nothing of the JSON body may remain.
  URLRequestUserAgent::setHTTPBody(request, "x=1", "application/x-www-form-urlencoded", "POST");
  EXPECT_EQ(platform::stringFromData(*request.httpBody()), "x=1");
  EXPECT_EQ(request.value("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.httpMethod(), "POST");

  // The nine bytes of "user:pass" become twelve Base64 characters, so there is no padding at the
  // end.
  URLRequestUserAgent::setBasicAuth(request, "user:pass");
  EXPECT_EQ(request.value("Authorization"), "Basic dXNlcjpwYXNz");
}

TEST_F(OlderHttpClientTest, DeviceHeadersNeedAServerAndValues) {
  platform::URLRequest request(*platform::URL::fromString("http://127.0.0.1/"));
  // Both values are given but no server, so there is no origin to bind them to and nothing is
  // added.
  URLRequestUserAgent::setDeviceHeaders(request, "key", "uuid", std::nullopt);
  URLRequestUserAgent::setDeviceHeaders(request, "", std::nullopt, "http://127.0.0.1");
  EXPECT_TRUE(request.originBoundHeaderFields().empty());
  // One value is enough: the absent key is skipped and the uuid is bound alone, giving exactly one
  // field.
  URLRequestUserAgent::setDeviceHeaders(request, std::nullopt, "uuid", "https://host.example/base");
  ASSERT_EQ(request.originBoundHeaderFields().size(), 1u);
  const auto& field = request.originBoundHeaderFields()[0];
  EXPECT_TRUE(field.appliesTo(*platform::URL::fromString("https://host.example/base/x")));
  // This host only begins with the bound host's text. A comparison by host prefix would accept it;
  // the whole host has to match.
  EXPECT_FALSE(field.appliesTo(*platform::URL::fromString("https://host.example.attacker.net/base/x")));
}

TEST_F(OlderHttpClientTest, OneConnectionAtATimePerHandler) {
  server.route("GET", "/slow", [](const RecordedRequest&) { return FakeResponse::json("[1]"); });
  auto handler = URLConnectionHandler::handler<ProbeHandler>(session);
  auto request = *handler->requestWithUrlString(server.url("/slow"));
  auto first = handler->connectionWithRequest(request);
  ASSERT_TRUE(first);
  // The run loop is not pumped between the two calls, so the first connection cannot have reported
  // its end yet.
  EXPECT_FALSE(handler->connectionWithRequest(request)) << "refused while the first runs";
  EXPECT_EQ(handler->urlConnection(), first) << "the running one is kept";
  pumpUntil([&] { return handler->ends() == 1; });
  EXPECT_FALSE(handler->isBusy());
  // The probe dropped its connection when told of the end, which frees the handler to take the
  // same request again.
  ASSERT_TRUE(handler->connectionWithRequest(request));
  pumpUntil([&] { return handler->ends() == 2; });
  // Two, not three: the refused request never reached the server.
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_EQ(handler->finished, (std::vector<std::int64_t>{200, 200}));
}

TEST_F(OlderHttpClientTest, CancelledConnectionTellsNothing) {
  server.route("GET", "/late", FakeResponse{200, {}, "{}", "application/json", platform::Seconds(5)});
  server.route("GET", "/x", FakeResponse::json("{}"));
  auto handler = URLConnectionHandler::handler<ProbeHandler>(session);
  ASSERT_TRUE(handler->connectionWithRequest(*handler->requestWithUrlString(server.url("/late"))));
  // The handler must be free as soon as this returns, without waiting for the outstanding answer,
  // since the next request starts at once.
  handler->cancelURLConnection();
  EXPECT_FALSE(handler->isBusy());
  ASSERT_TRUE(handler->connectionWithRequest(*handler->requestWithUrlString(server.url("/x"))));
  pumpUntil([&] { return handler->ends() == 1; });
  // Runs whatever is still queued, so that a late success from the cancelled connection would show
  // up as a second 200 in `finished`.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(handler->finished, (std::vector<std::int64_t>{200}));
}

TEST_F(OlderHttpClientTest, ResponseTextFallsBackToLatin1AndIsKept) {
  // 0xE9 followed by a space is not valid UTF-8, so the text has to be read as Latin-1, where each
  // byte is one character.
  auto connection = load("/latin1", FakeResponse{200, {}, "caf\xe9 cr\xe8me", "text/plain"});
  const auto& text = connection->responseString();
  EXPECT_EQ(text, "caf\xc3\xa9 cr\xc3\xa8me");
  // Compares addresses, not contents: the second call must return the same string object.
  EXPECT_EQ(&connection->responseString(), &text) << "worked out once";
  // Both lengths count the bytes received. That is 10 here, although the converted text takes 12,
  // because each accented letter becomes two bytes in UTF-8.
  EXPECT_EQ(connection->dataLength(), 10);
  EXPECT_EQ(connection->contentLength(), 10);
  EXPECT_EQ(connection->responseText(), "caf\xc3\xa9 cr\xc3\xa8me");
  EXPECT_EQ(connection->responseText()->data(), text->data()) << "the converted text";

  // UTF-8 is viewed where it was buffered, without a copy; a taken body leaves no text.
  auto utf8 = load("/utf8", FakeResponse{200, {}, "\"gr\xc3\xbc\xc3\x9f\"", "application/json"});
  // A view into the connection's buffer, asked for before responseString() so that no converted
  // text exists yet. It must not be read after takeResponseData() below.
  const auto viewed = utf8->responseText();
  EXPECT_EQ(viewed, "\"gr\xc3\xbc\xc3\x9f\"");
  EXPECT_EQ(static_cast<const void*>(viewed->data()), static_cast<const void*>(utf8->responseData()->data()));
  EXPECT_EQ(utf8->responseString(), "\"gr\xc3\xbc\xc3\x9f\"");
  // responseString() was called just before, yet no text may be left once the bytes are taken.
  utf8->takeResponseData();
  EXPECT_FALSE(utf8->responseText());

  // An empty body gives no text at all rather than an empty one, while the load still counts as
  // finished and its status can be read.
  auto empty = load("/empty", FakeResponse{204, {}, "", "text/plain"});
  EXPECT_FALSE(empty->responseString());
  EXPECT_FALSE(empty->responseText());
  EXPECT_EQ(empty->statusCode(), 204);
}

class DownloadTest : public OlderHttpClientTest {
 protected:
  void SetUp() override {
    OlderHttpClientTest::SetUp();
    folder = platform::testing::scratchPath("older-client");
    std::filesystem::create_directories(folder);
    target = (folder / "file.bin").string();
    // A finished file and a stale temporary file are there before each download, so the tests also
    // show what becomes of leftovers. Both streams are temporaries that close at the end of their
    // statement, so the contents are on disk before a download starts.
    std::ofstream(target) << "earlier";
    std::ofstream(target + ".tmp") << "stale";
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    OlderHttpClientTest::TearDown();
  }
  // Unlike load(), this makes the connection directly and returns it however the download ended.
  // The probe is held here until it has been told of the end.
  std::shared_ptr<URLConnection> download(const FakeResponse& answer) {
    server.route("GET", "/file", answer);
    auto probe = std::make_shared<ProbeHandler>(session);
    auto connection = URLConnection::createDownload(
        platform::URLRequest(*platform::URL::fromString(server.url("/file"))), probe, target);
    pumpUntil([&] { return probe->ends() == 1; });
    return connection;
  }
  // Reads through stream buffer iterators, which skip no whitespace. A missing file reads as an
  // empty string, so tests for absence ask the file system instead.
  static std::string contents(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path folder;
  std::string target;
};

TEST_F(DownloadTest, Status200MovesTheTemporaryFileIntoPlace) {
  // 100 * 1024 is 102,400 bytes, which dataLength() must report even though the connection holds
  // no body afterwards.
  std::string body(100 * 1024, 'b');
  auto connection = download(FakeResponse{200, {}, body, "application/octet-stream"});
  EXPECT_EQ(contents(target), body);
  EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
  // The name is still reported after the file itself has been moved away.
  EXPECT_EQ(connection->tmpFilename(), target + ".tmp");
  EXPECT_EQ(connection->dataLength(), static_cast<std::int32_t>(body.size()));
  EXPECT_FALSE(connection->responseData()) << "the body went to the file";
}

TEST_F(DownloadTest, Status404LeavesNoFileAtAll) {
  // The target and temporary file from SetUp() must both be gone, and the error page's text must
  // not be saved in their place.
  download(FakeResponse{404, {}, "not here", "text/plain"});
  EXPECT_FALSE(std::filesystem::exists(target)) << "the earlier file was removed at the start";
  EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
}

TEST_F(DownloadTest, DroppedConnectionLeavesNoPartialFile) {
  // download() waits for either outcome, so this test fixes only what is left on disk, not whether
  // the probe heard a finish or a failure.
  download(FakeResponse{200, {}, std::string(4096, 'p'), "application/octet-stream", platform::Seconds(0), true, 100});
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
}

}  // namespace
}  // namespace brenvold::testing
