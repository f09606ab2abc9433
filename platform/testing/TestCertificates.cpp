// SPDX-License-Identifier: Apache-2.0
#include "platform/testing/TestCertificates.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace platform::testing {
namespace {

// Makes P-256 keys and X.509 certificates with OpenSSL and hands them out as PEM text.
// makeCertificate builds them in all cases: the authority signs itself, issue() signs with the
// authority's key and name, and makeSelfSignedCertificate signs a server certificate with its own
// key. The authority keeps its key and certificate as OpenSSL objects in Key for later issue()
// calls, beside their PEM form. A key, extension or signature that cannot be made throws
// std::runtime_error.
struct KeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

KeyPtr newKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("key generation failed");
  return key;
}

std::string keyPem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  // The bytes belong to the BIO, so they are copied before BIO_free.
  std::string pem(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return pem;
}

std::string certPem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return pem;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) throw std::runtime_error("bad certificate extension " + value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

std::string subjectAltName(const std::vector<std::string>& hosts) {
  std::string san;
  for (const auto& host : hosts) {
    in6_addr v6{};
    in_addr v4{};
    bool ip = inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
    if (!san.empty()) san += ",";
    san += (ip ? "IP:" : "DNS:") + host;
  }
  return san;
}

CertPtr makeCertificate(EVP_PKEY* subjectKey, const std::string& commonName, EVP_PKEY* issuerKey, X509* issuer,
                        bool isCa, const std::vector<std::string>& hosts, TestValidity validity) {
  static std::atomic<long> serial{1};
  CertPtr cert(X509_new());
  // X.509 counts versions from zero: 2 means version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  // The counter keeps serials apart within a process, and the process id helps between processes:
  // process 1234 starts at 1234001.
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++ + static_cast<long>(getpid()) * 1000);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(validity.notBefore.count()));
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(validity.notAfter.count()));
  X509_set_pubkey(cert.get(), subjectKey);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  // Without an issuer the certificate names itself. The name is copied, so its CN must be in place
  // by now.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* issuerCert = issuer ? issuer : cert.get();
  if (isCa) {
    addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth");
    if (!hosts.empty()) addExtension(cert.get(), issuerCert, NID_subject_alt_name, subjectAltName(hosts));
  }
  // The identifier is a hash of the subject's public key, so the key must be set before this.
  addExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
  // Signing comes last, because the signature covers the fields and extensions set above.
  if (X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) throw std::runtime_error("certificate signing failed");
  return cert;
}

}  // namespace

struct TestCertificateAuthority::Key {
  KeyPtr key;
  CertPtr cert;
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) : key_(std::make_unique<Key>()) {
  key_->key = newKey();
  // The authority's own key is both subject and issuer key. Its validity runs from an hour ago to
  // seven days ahead, longer than the default day of the certificates it issues.
  key_->cert = makeCertificate(key_->key.get(), commonName, key_->key.get(), nullptr, true, {},
                               TestValidity{std::chrono::seconds(-3600), std::chrono::seconds(7 * 24 * 3600)});
  certificate_ = {certPem(key_->cert.get()), keyPem(key_->key.get())};
}

// Defined here, where Key is a complete type, as unique_ptr needs to delete it.
TestCertificateAuthority::~TestCertificateAuthority() = default;

TestCertificate TestCertificateAuthority::issue(const std::vector<std::string>& hosts, TestValidity validity) const {
  auto key = newKey();
  // The first host doubles as the common name; with no hosts that is "server", and the alternative
  // name is left out.
  auto cert = makeCertificate(key.get(), hosts.empty() ? "server" : hosts.front(), key_->key.get(), key_->cert.get(),
                              false, hosts, validity);
  return {certPem(cert.get()), keyPem(key.get())};
}

TestCertificate makeSelfSignedCertificate(const std::vector<std::string>& hosts, TestValidity validity) {
  auto key = newKey();
  auto cert =
      makeCertificate(key.get(), hosts.empty() ? "server" : hosts.front(), key.get(), nullptr, false, hosts, validity);
  return {certPem(cert.get()), keyPem(key.get())};
}

std::string writeTemporaryPem(const std::string& pem) {
  static std::atomic<int> counter{0};
  // The process id and the counter give each call its own name, also when several test processes
  // run at once.
  auto path = std::filesystem::temp_directory_path() /
              ("brenvold-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".pem");
  // The unnamed stream closes at the end of this statement, so the file is written out before the
  // path is returned.
  std::ofstream(path) << pem;
  return path.string();
}

}  // namespace platform::testing
