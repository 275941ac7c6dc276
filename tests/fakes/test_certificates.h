#pragma once

#include <memory>
#include <string>

namespace brovanthe::fakes {

// A certificate and its private key, both PEM.
struct TestCertificate {
  std::string certificate_pem;
  std::string key_pem;
};

// A certificate authority made afresh, for tests of certificate checks: each run has its own, so no
// test depends on a key kept on disk or on the system's store.
class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::string& name);
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  const std::string& certificate_pem() const;
  // A server's certificate for `alt_names` in OpenSSL's form ("DNS:localhost,IP:127.0.0.1"), valid
  // from an hour ago for a day.
  TestCertificate issue(const std::string& alt_names) const;

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

}  // namespace brovanthe::fakes
