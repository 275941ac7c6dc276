/*
 * Makes X.509 certificates in memory with OpenSSL: a self-signed P-256 authority, and server
 * certificates signed by it. The authority's constructor makes its key and certificate and keeps
 * them; issue() then makes a fresh key, has new_certificate sign with the authority's key, and
 * returns both parts as PEM text. Keys, certificates and BIOs sit in unique_ptrs with matching
 * deleters, so an exception from require() still releases them. The serial counter is the state
 * that changes between calls to issue().
 */
#include "fakes/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace brovanthe::fakes {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

void require(bool done, const char* what) {
  if (!done) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key");
  return key;
}

// The context tells OpenSSL where derived values come from: "hash" is taken over the key of
// `certificate`, and "keyid" is copied from `issuer`. A value that OpenSSL can't parse gives a
// null extension and so an exception.
void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  require(extension != nullptr, "extension");
  const int added = X509_add_ext(certificate, extension, -1);
  // X509_add_ext stores a copy, so this one is freed here, before the check that may throw.
  X509_EXTENSION_free(extension);
  require(added == 1, "extension");
}

using Extensions = std::vector<std::pair<int, std::string>>;

// Signed by `issuer` and its key, or by itself when there is no issuer.
Certificate new_certificate(const std::string& common_name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key,
                            long serial, const Extensions& extensions) {
  Certificate certificate(X509_new());
  require(certificate != nullptr, "certificate");
  X509* made = certificate.get();
  // The version field counts from zero: 2 means version 3, which extensions need.
  X509_set_version(made, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(made), serial);
  X509_gmtime_adj(X509_getm_notBefore(made), -3600);
  X509_gmtime_adj(X509_getm_notAfter(made), 24 * 3600);
  // Must come before the extensions, because the subject key identifier is a hash of this key.
  require(X509_set_pubkey(made, key) == 1, "public key");
  // This points into the certificate, so adding an entry changes the subject in place.
  X509_NAME* name = X509_get_subject_name(made);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  X509_set_issuer_name(made, issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer != nullptr ? issuer : made;
  // A self-signed certificate is its own issuer, so its subject key identifier must exist before
  // the authority key identifier is read from it.
  add_extension(made, signer, NID_subject_key_identifier, "hash");
  add_extension(made, signer, NID_authority_key_identifier, "keyid:always");
  for (const auto& [nid, value] : extensions) add_extension(made, signer, nid, value);
  // Signing comes last because the signature covers the fields set above. X509_sign returns the
  // signature's length, or 0 on failure.
  require(X509_sign(made, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signature");
  return certificate;
}

template <typename Write>
std::string pem_of(Write write) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  require(bio != nullptr && write(bio.get()) == 1, "PEM");
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  // The bytes belong to the BIO and have no terminating zero, so they are copied by length before
  // it is freed.
  return std::string(data, static_cast<std::size_t>(length));
}

std::string certificate_pem_of(X509* certificate) {
  return pem_of([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
}

std::string key_pem_of(EVP_PKEY* key) {
  return pem_of(
      [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
}

}  // namespace

struct TestCertificateAuthority::Keys {
  Key key;
  Certificate certificate;
  std::string certificate_pem;
  // Starts at 2 because the authority's own certificate has serial 1.
  mutable long next_serial = 2;
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& name)
    : keys_(std::make_unique<Keys>()) {
  keys_->key = new_key();
  keys_->certificate = new_certificate(
      name, keys_->key.get(), nullptr, nullptr, 1,
      {{NID_basic_constraints, "critical,CA:TRUE"}, {NID_key_usage, "critical,keyCertSign,cRLSign"}});
  keys_->certificate_pem = certificate_pem_of(keys_->certificate.get());
}

// Defined here because unique_ptr needs the complete Keys to delete it.
TestCertificateAuthority::~TestCertificateAuthority() = default;

const std::string& TestCertificateAuthority::certificate_pem() const { return keys_->certificate_pem; }

TestCertificate TestCertificateAuthority::issue(const std::string& alt_names) const {
  const Key key = new_key();
  const Certificate certificate = new_certificate(
      "test server", key.get(), keys_->certificate.get(), keys_->key.get(), keys_->next_serial++,
      {{NID_subject_alt_name, alt_names}, {NID_ext_key_usage, "serverAuth"}});
  return {certificate_pem_of(certificate.get()), key_pem_of(key.get())};
}

}  // namespace brovanthe::fakes
