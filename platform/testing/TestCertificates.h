// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform::testing {

/// A certificate and its private key, PEM-encoded.
struct TestCertificate {
  std::string certificatePem;
  std::string privateKeyPem;
};

/// Validity of a generated certificate, relative to now.
struct TestValidity {
  std::chrono::seconds notBefore{-3600};
  std::chrono::seconds notAfter{24 * 3600};

  static TestValidity expired() { return {std::chrono::seconds(-48 * 3600), std::chrono::seconds(-24 * 3600)}; }
};

/// A certificate authority made for one test run, issuing server certificates.
class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::string& commonName = "Test CA");
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  const TestCertificate& certificate() const { return certificate_; }
  /// A server certificate for `hosts` (names or IP addresses, in the subject alternative name).
  TestCertificate issue(const std::vector<std::string>& hosts, TestValidity validity = {}) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
  TestCertificate certificate_;
};

/// A self-signed server certificate for `hosts`.
TestCertificate makeSelfSignedCertificate(const std::vector<std::string>& hosts, TestValidity validity = {});

/// Writes `pem` to a new file in the temporary folder and returns its path.
std::string writeTemporaryPem(const std::string& pem);

}  // namespace platform::testing
