/*
 * Makes a throwaway certificate authority and server certificates with OpenSSL, and hands them out
 * as PEM text. The authority signs itself once, then signs a fresh key for each host name asked
 * for. Failed checks throw, and the owning pointers free what was made so far.
 */
#include "test_support/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace brovanthe::test_support {
namespace {

// The free function is part of the type, so the deleter holds no data and the pointers need none
// passed in.
template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* value) const { Free(value); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertificatePtr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

KeyPtr new_key() {
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation failed");
  return key;
}

void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Gives the extension code both certificates, since some extensions are worked out from the
  // issuer or the subject.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  check(extension != nullptr, "bad extension");
  // The certificate stores its own copy, appended at the end (-1), so the extension made here must
  // still be freed.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// Issued by `issuer` (signed with `issuer_key`), or self-signed when there is none.
CertificatePtr make_certificate(EVP_PKEY* key, const std::string& common_name, X509* issuer,
                                EVP_PKEY* issuer_key, long serial) {
  CertificatePtr certificate(X509_new());
  check(certificate != nullptr, "X509_new failed");
  // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  // Starting an hour back keeps a slightly slow clock from finding the certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  // When self-signed, the certificate is its own signer, so its subject must be filled in before
  // the issuer name is copied from it.
  X509* signer = issuer != nullptr ? issuer : certificate.get();
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    add_extension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(certificate.get(), signer, NID_subject_alt_name, "DNS:" + common_name);
    add_extension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  // Signing comes last because the signature covers every field and extension set above. It
  // returns the signature's size, or 0 on failure, hence the comparison with zero.
  check(X509_sign(certificate.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0,
        "signing failed");
  return certificate;
}

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  // The data still belongs to the BIO, so it is copied out before the BIO is freed.
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

TestCertificate to_pem(X509* certificate, EVP_PKEY* key) {
  BioPtr certificate_bio(BIO_new(BIO_s_mem()));
  BioPtr key_bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_X509(certificate_bio.get(), certificate) == 1, "writing the certificate failed");
  // No cipher is given, so the key is written unencrypted and can be loaded without a passphrase.
  check(PEM_write_bio_PrivateKey(key_bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "writing the key failed");
  return {bio_text(certificate_bio.get()), bio_text(key_bio.get())};
}

}  // namespace

// Defined here so that the header needs no OpenSSL types.
struct TestCertificateAuthority::Keys {
  KeyPtr key;
  CertificatePtr certificate;
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& name)
    : keys_(std::make_unique<Keys>()) {
  keys_->key = new_key();
  keys_->certificate = make_certificate(keys_->key.get(), name, nullptr, nullptr, 1);
  self_ = to_pem(keys_->certificate.get(), keys_->key.get());
}

// The destructor has to be defined where Keys is complete, or the unique pointer could not delete
// it.
TestCertificateAuthority::~TestCertificateAuthority() = default;

TestCertificate TestCertificateAuthority::issue(const std::string& host_name) const {
  KeyPtr key = new_key();
  // Shared by all authorities in the process: the first certificate issued gets 101, the next 102,
  // apart from the authority's own 1.
  static long serial = 100;
  CertificatePtr certificate =
      make_certificate(key.get(), host_name, keys_->certificate.get(), keys_->key.get(), ++serial);
  return to_pem(certificate.get(), key.get());
}

}  // namespace brovanthe::test_support
