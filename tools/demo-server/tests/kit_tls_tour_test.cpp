// SPDX-License-Identifier: Apache-2.0
// The demo server over TLS, with a certificate of a private authority that the session trusts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/accounts/CurrentAuthorizationApi.h"
#include "platform/testing/TestCertificates.h"
#include "tools/demo-server/tests/KitTourFixture.h"

namespace demo::testing {
namespace {

using namespace brenvoldkit;

TEST_F(KitTour, SessionOverTlsWithTheGivenCertificate) {
  platform::testing::TestCertificateAuthority authority("Demo School CA");
  const auto certificate = authority.issue({"127.0.0.1"});
  // The files go with the test, whatever its outcome.
  struct Files {
    std::vector<std::string> paths;
    const std::string& write(const std::string& pem) {
      return paths.emplace_back(platform::testing::writeTemporaryPem(pem));
    }
    ~Files() {
      for (const auto& path : paths) std::filesystem::remove(path);
    }
  } files;
  DemoServerOptions options;
  options.certificateFile = files.write(certificate.certificatePem);
  options.privateKeyFile = files.write(certificate.privateKeyPem);
  server_->stop();
  server_ = std::make_unique<DemoServer>(options, shippedData());
  ASSERT_TRUE(server_->start());
  ASSERT_EQ(server_->baseUrl().rfind("https://127.0.0.1:", 0), 0u);
  caFile_ = files.write(authority.certificate().certificatePem);
  useSession({});

  loginAsTeacher();
  auto info = call<std::shared_ptr<UserInfoWrapper>>(CurrentAuthorizationApi::get).value_or(nullptr);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->user->uuid, kTeacher);
  ASSERT_EQ(cookies_.cookies().size(), 1u);
  EXPECT_TRUE(cookies_.cookies()[0].isSecure);

  // A session that does not trust the authority gets no answer.
  caFile_.reset();
  useSession({});
  EXPECT_EQ(login("tara.teacher", "demo-tara-2024").status, 0);
}

TEST(DemoServerTlsTest, UnreadableCertificateFilesDoNotStart) {
  DemoServerOptions options;
  options.certificateFile = "/nonexistent/cert.pem";
  options.privateKeyFile = "/nonexistent/key.pem";
  DemoServer server(options, shippedData());
  EXPECT_FALSE(server.start());
}

}  // namespace
}  // namespace demo::testing
