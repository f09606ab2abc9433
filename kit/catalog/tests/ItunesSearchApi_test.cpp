// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CatalogTesting.h"
#include "kit/catalog/AppApi.h"
#include "kit/catalog/ItunesSearchApi.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/URL.h"

namespace brenvoldkit {
namespace {

using platform::testing::CompletionWaiter;
using platform::testing::FakeResponse;
using testing::answer;

// Runs the App Store lookup against a loopback server and checks the query it sends, the headers
// it leaves out and the entries it hands back. A test sets up a route, calls the fixture's
// lookup(), which waits for the callback and returns its list, and then inspects the requests the
// server recorded. Failures of any tested kind arrive as an empty list and not as an error. The
// last test needs no server: it checks where the endpoint setting comes from.
constexpr const char* kEntries = R"({"resultCount":2,"results":[
    {"bundleId":"a.b","artworkUrl100":"https://img.example/a.png","trackName":"A","price":1.99},
    {"bundleId":"c.d","artworkUrl100":"https://img.example/c.png"}]})";

class ItunesSearchApiTest : public testing::CatalogServerTest {
 protected:
  // The api object is a temporary that is gone once the lambda returns, so a lookup must be able
  // to complete without it.
  std::vector<ItunesResult> lookup(const std::vector<std::string>& ids) {
    return await<std::vector<ItunesResult>>(
        [&](auto done) { ItunesSearchApi(server.url("/lookup")).lookup(ids, done); });
  }
};

// Both ids travel in one request, joined by a plain comma.
TEST_F(ItunesSearchApiTest, JoinsTheIdsAndAnswersTheEntries) {
  server.route("GET", "/lookup", answer(kEntries));
  auto results = lookup({"a.b", "c.d"});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].bundleId, "a.b");
  EXPECT_EQ(results[0].artworkUrl100, "https://img.example/a.png");
  EXPECT_EQ(results[1].bundleId, "c.d");
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].query, "bundleId=a.b,c.d");
}

TEST_F(ItunesSearchApiTest, GoesOutWithoutDeviceHeadersOrCookies) {
  server.route("GET", "/lookup", answer(kEntries));
  server.route("GET", "/brenvold/api/v1/apps/ios/systemApps", answer(R"({"results":[]})"));
  auto base = *platform::URL::fromString(server.baseUrl() + "/");
  // The cookie is stored for the very host the lookup also calls. A lookup that used the shared
  // cookies would therefore send it, which gives the check for its absence its meaning.
  platform::HTTPCookieStorage::shared().setCookiesFromResponse({"SESSION=secret; Path=/"}, base);

  // The application's session carries both to its server ...
  (void)await<Result<std::vector<IosSystemAppItem>>>([](auto done) { AppApi::getIosSystemApps(done); });
  // ... the lookup carries neither.
  EXPECT_EQ(lookup({"a.b"}).size(), 2u);
  // The cookie store is shared by the process. Deleting comes before the assertions, since a
  // failing ASSERT would leave the test and the cookie behind.
  platform::HTTPCookieStorage::shared().deleteCookie("SESSION", "127.0.0.1");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Shows first that the device key and the cookie really were there to be sent; without this the
  // checks on the lookup could pass for no reason. The index order holds because the first call is
  // awaited before the lookup starts.
  EXPECT_EQ(requests[0].header("Brenvold-Device-Key"), "device-key-secret");
  EXPECT_TRUE(requests[0].header("Cookie").has_value());
  EXPECT_EQ(requests[1].path, "/lookup");
  EXPECT_FALSE(requests[1].header("Brenvold-Device-Key").has_value());
  EXPECT_FALSE(requests[1].header("Brenvold-Device-Uuid").has_value());
  EXPECT_FALSE(requests[1].header("Cookie").has_value());
}

// Unescaped, & would start a new parameter and # would cut off the rest of the query. Only the
// characters inside an id are escaped; the comma between ids stays as it is.
TEST_F(ItunesSearchApiTest, IdsAreEncodedAsQueryValues) {
  server.route("GET", "/lookup", answer(kEntries));
  EXPECT_EQ(lookup({"a b", "x&entity=software#top"}).size(), 2u);
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].query, "bundleId=a%20b,x%26entity%3Dsoftware%23top");
}

// The callback carries only a list, so a caller cannot tell a failure from no match. Any status
// but 200 counts as failure in these rows, even 201 with a valid body, and one entry of the wrong
// shape discards the answer.
TEST_F(ItunesSearchApiTest, EveryFailureIsAnEmptyList) {
  struct Row {
    const char* name;
    FakeResponse response;
  };
  const Row rows[] = {
      {"no results", answer(R"({"resultCount":0})")},
      {"not found", answer(kEntries, 404)},
      {"created is not 200", answer(kEntries, 201)},
      {"not JSON", answer("<html></html>")},
      {"results of another shape", answer(R"({"results":[{"bundleId":5}]})")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.route("GET", "/lookup", row.response);
    EXPECT_TRUE(lookup({"a.b"}).empty());
  }
  // With the server gone the connection itself fails, which must also end in an empty list and not
  // in a missing callback.
  server.stop();
  EXPECT_TRUE(lookup({"a.b"}).empty());
}

TEST_F(ItunesSearchApiTest, NothingToLookUpCompletesAtOnce) {
  // The waiter allows no waiting time: the callback must already have run when lookup() returns,
  // both for an empty id list and for a base that is no URL.
  CompletionWaiter<std::vector<ItunesResult>> empty(platform::Seconds(0));
  ItunesSearchApi(server.url("/lookup")).lookup({}, empty.callback());
  ASSERT_TRUE(empty.called());
  EXPECT_TRUE(std::get<0>(*empty.wait()).empty());

  CompletionWaiter<std::vector<ItunesResult>> badBase(platform::Seconds(0));
  ItunesSearchApi("not a url").lookup({"a.b"}, badBase.callback());
  ASSERT_TRUE(badBase.called());
  EXPECT_TRUE(std::get<0>(*badBase.wait()).empty());
  // The first call had a working server address, so a count of zero shows that it was answered
  // without a request.
  EXPECT_EQ(server.requestCount(), 0u);
}

// A default-made ItunesSearchApi takes its endpoint from the main bundle, so the bundle is set
// before each one is made.
TEST(ItunesSearchApiSettingTest, EndpointComesFromTheBundleElseTheDefault) {
  auto dir = std::filesystem::temp_directory_path() / "catalog-lookup-setting";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Info.json") << "{}";
  platform::Bundle::setMainForTesting(std::make_shared<platform::Bundle>(dir));
  EXPECT_EQ(ItunesSearchApi().lookupBase(), ItunesSearchApi::kDefaultLookupBase);

  std::ofstream(dir / "Info.json") << R"({"AppStoreLookupURL":"https://lookup.example/lookup"})";
  // Info.json was rewritten, so a new bundle is built on the same directory instead of relying on
  // the first one to notice the change.
  platform::Bundle::setMainForTesting(std::make_shared<platform::Bundle>(dir));
  EXPECT_EQ(ItunesSearchApi().lookupBase(), "https://lookup.example/lookup");
  platform::Bundle::setMainForTesting(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brenvoldkit
