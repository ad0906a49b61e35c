// MD5 through OpenSSL.
#include <openssl/evp.h>

#include <array>

#include "base/convert.h"

namespace kelvrane {

// Hashes the bytes in one call and spells the 16-byte digest as 32 lowercase hex digits; an empty
// result means the digest call failed.
Text Md5Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  Text out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // High half first, so byte 0x3A becomes "3a".
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

}  // namespace kelvrane
