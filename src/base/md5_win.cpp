// MD5 through the system's cryptography (BCrypt); Windows has no OpenSSL.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <array>

#include "base/convert.h"

namespace kelvrane {

namespace {

// BCrypt handles, closed when they go.
struct Algorithm {
  BCRYPT_ALG_HANDLE handle = nullptr;
  ~Algorithm() {
    if (handle != nullptr) {
      ::BCryptCloseAlgorithmProvider(handle, 0);
    }
  }
};
struct Hash {
  BCRYPT_HASH_HANDLE handle = nullptr;
  ~Hash() {
    if (handle != nullptr) {
      ::BCryptDestroyHash(handle);
    }
  }
};

bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

}  // namespace

Text Md5Hex(std::string_view bytes) {
  Algorithm algorithm;
  if (!Succeeded(
          ::BCryptOpenAlgorithmProvider(&algorithm.handle, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
    return {};
  }
  Hash hash;
  if (!Succeeded(::BCryptCreateHash(algorithm.handle, &hash.handle, nullptr, 0, nullptr, 0, 0))) {
    return {};
  }
  // BCrypt takes at most 4 GiB at once.
  constexpr std::size_t kPiece = 1u << 30;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::string_view piece = bytes.substr(at, kPiece);
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data()));  // only read
    if (!Succeeded(::BCryptHashData(hash.handle, data, static_cast<ULONG>(piece.size()), 0))) {
      return {};
    }
  }
  std::array<unsigned char, 16> digest{};
  if (!Succeeded(::BCryptFinishHash(hash.handle, digest.data(), digest.size(), 0))) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  Text out;
  out.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
  return out;
}

}  // namespace kelvrane
