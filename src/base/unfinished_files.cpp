#include "base/unfinished_files.h"

#include <random>

namespace kelvrane {

namespace {

constexpr std::string_view kStart = kUnfinishedFileStart;
constexpr std::string_view kEnd = ".part";
constexpr std::size_t kDigits = 16;

bool IsLowerHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string UnfinishedFileName(std::uint64_t bits) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string name(kStart);
  for (std::size_t i = 0; i < kDigits; ++i) {
    name.push_back(kHex[(bits >> (4 * (kDigits - 1 - i))) & 0xF]);
  }
  name += kEnd;
  return name;
}

std::string NewUnfinishedFileName() {
  std::random_device random;
  const std::uint64_t high = random();
  const std::uint64_t low = random();
  return UnfinishedFileName((high << 32) ^ low);
}

bool IsUnfinishedFileName(std::string_view name) {
  if (name.size() != kStart.size() + kDigits + kEnd.size() || !name.starts_with(kStart) ||
      !name.ends_with(kEnd)) {
    return false;
  }
  for (char c : name.substr(kStart.size(), kDigits)) {
    if (!IsLowerHexDigit(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace kelvrane
