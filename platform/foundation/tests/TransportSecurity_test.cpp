// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/TransportSecurity.h"
#include "platform/foundation/URLConnection.h"
#include "platform/testing/FakeHttpServer.h"
#include "platform/testing/NetworkTestSupport.h"
#include "platform/testing/TestCertificates.h"

namespace platform::testing {
namespace {

/// One private CA for the whole suite (key generation is the slow part).
class TransportSecurityTlsTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. Both authorities have to live until the last
  // test, since the tests issue certificates from them; the second one is never written to a CA
  // file.
  static void SetUpTestSuite() {
    ca = new TestCertificateAuthority("Brenvold Test CA");
    otherCa = new TestCertificateAuthority("Unknown CA");
    caFile = new std::string(writeTemporaryPem(ca->certificate().certificatePem));
  }
  static void TearDownTestSuite() {
    // The file is removed before the string that holds its path is deleted.
    std::filesystem::remove(*caFile);
    delete caFile;
    delete otherCa;
    delete ca;
  }
  // The CA setting belongs to the process. Clearing it here covers a test that returns early from
  // a failed assertion while the setting is still in place.
  void TearDown() override { TransportSecurity::setCaFile(std::nullopt); }

  // Loads /secure in a session whose CA file is the given one, or none. If no completion comes in
  // time the result is an empty triple; it holds no error, so a check for a certain kind of error
  // fails on it.
  static SessionWaiter::Values get(const FakeHttpServer& server, std::optional<std::string> caFile) {
    URLSessionConfiguration configuration;
    configuration.caFile = std::move(caFile);
    auto session = URLSession::create(configuration);
    SessionWaiter waiter;
    session->dataTask(URLRequest(urlOf(server.url("/secure"))), waiter.callback())->resume();
    auto result = waiter.wait();
    return result ? *result : SessionWaiter::Values{};
  }

  static inline TestCertificateAuthority* ca = nullptr;
  static inline TestCertificateAuthority* otherCa = nullptr;
  static inline std::string* caFile = nullptr;
};

TEST_F(TransportSecurityTlsTest, PrivateCaSettingIsTrusted) {
  // The certificate names both the address and the host name, so the same kind of certificate has
  // to pass for either form of the URL.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    FakeHttpServer server(ca->issue({"localhost", "127.0.0.1"}));
    server.route("GET", "/secure", FakeResponse::json("{}"));
    auto url = std::string("https://") + host + ":" + std::to_string(server.port()) + "/secure";

    URLSessionConfiguration configuration;
    configuration.caFile = *caFile;
    auto session = URLSession::create(configuration);
    SessionWaiter waiter;
    session->dataTask(URLRequest(urlOf(url)), waiter.callback())->resume();
    auto result = waiter.wait();
    ASSERT_TRUE(result);
    EXPECT_FALSE(std::get<2>(*result)) << host << ": " << std::get<2>(*result)->detail();
    ASSERT_TRUE(std::get<1>(*result));
    EXPECT_EQ(std::get<1>(*result)->statusCode(), 200);

    // The process-wide setting serves the older connection (and sessions without their own).
    TransportSecurity::setCaFile(*caFile);
    auto answer = URLConnection::sendSynchronousRequest(URLRequest(urlOf(url)));
    EXPECT_FALSE(answer.error) << host;
    // Cleared within the loop, so that the next host's session again has to succeed through its
    // own configuration alone.
    TransportSecurity::setCaFile(std::nullopt);
    // One request came from the session and one from the synchronous connection.
    EXPECT_EQ(server.requestCount(), 2u);
  }
}

TEST_F(TransportSecurityTlsTest, UntrustedCertificatesAreRefusedBeforeAnyRequest) {
  // Each row breaks one condition. The expired certificate and the one for another host name come
  // from the configured CA, so there it is not the issuer that fails; the last row is a good
  // certificate whose CA was not configured.
  struct Case {
    const char* name;
    TestCertificate certificate;
    bool withCaSetting;
  } cases[] = {
      {"self-signed", makeSelfSignedCertificate({"127.0.0.1", "localhost"}), false},
      {"self-signed even with the CA setting", makeSelfSignedCertificate({"127.0.0.1"}), true},
      {"another host name", ca->issue({"server.example"}), true},
      {"expired", ca->issue({"127.0.0.1"}, TestValidity::expired()), true},
      {"untrusted CA", otherCa->issue({"127.0.0.1"}), true},
      {"private CA without the setting", ca->issue({"127.0.0.1"}), false},
  };
  for (const auto& c : cases) {
    FakeHttpServer server(c.certificate);
    server.route("GET", "/secure", FakeResponse::json("{}"));
    auto [data, response, error] = get(server, c.withCaSetting ? std::optional(*caFile) : std::nullopt);
    EXPECT_EQ(kindOf(error), NetworkError::Kind::secureConnectionFailed) << c.name;
    EXPECT_FALSE(data) << c.name;
    EXPECT_FALSE(response) << c.name;
    // A count of zero shows that the handshake was given up before a request, with its headers,
    // was sent.
    EXPECT_EQ(server.requestCount(), 0u) << c.name << ": no request may reach the handler";
  }
}

}  // namespace
}  // namespace platform::testing
