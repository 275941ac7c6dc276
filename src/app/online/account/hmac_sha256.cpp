/*
 * Computes the digest with OpenSSL's one-shot HMAC call and spells it out as hexadecimal text.
 */
#include "app/online/account/hmac_sha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace brovanthe {

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
  // Sized for the largest digest OpenSSL has; `length` receives the size really written, 32 bytes
  // for SHA-256.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xA7 becomes "a7".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

}  // namespace brovanthe
