#pragma once

#include <memory>
#include <string>

namespace brovanthe::test_support {

// A certificate and its private key, both PEM.
struct TestCertificate {
  std::string certificate_pem;
  std::string key_pem;
};

// A certificate authority made at test time (P-256, valid from an hour ago for a day), so that a
// test can trust it alone and issue server certificates for the names it needs.
class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::string& name);
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  const std::string& certificate_pem() const { return self_.certificate_pem; }
  // A server certificate whose subjectAltName is the DNS name `host_name`, signed by this authority.
  TestCertificate issue(const std::string& host_name) const;

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
  TestCertificate self_;
};

}  // namespace brovanthe::test_support
