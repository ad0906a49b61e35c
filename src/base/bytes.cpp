/*
 * Cuts, joins, fills and compares byte buffers by signed counts. A count of zero or less gives an
 * empty buffer, or equality in a comparison, and a cut that asks for too much gives what is there.
 */
#include "base/bytes.h"

#include <algorithm>

namespace kelvrane {

int BytesLen(const Bytes& b) {
  return static_cast<int>(b.size());
}

Bytes BytesLeft(const Bytes& b, int n) {
  if (n <= 0) {
    return {};
  }
  return Bytes(std::string(b.view().substr(0, static_cast<std::size_t>(n))));
}

Bytes BytesRight(const Bytes& b, int n) {
  if (n <= 0) {
    return {};
  }
  const auto count = static_cast<std::size_t>(n);
  // Keeps the subtraction below from wrapping: 3 bytes with n = 5 give all 3.
  if (count >= b.size()) {
    return b;
  }
  return Bytes(std::string(b.view().substr(b.size() - count)));
}

Bytes BytesJoin(std::initializer_list<std::string_view> parts) {
  std::size_t total = 0;
  for (std::string_view part : parts) {
    total += part.size();
  }
  std::string out;
  out.reserve(total);
  for (std::string_view part : parts) {
    out.append(part);
  }
  return Bytes(std::move(out));
}

Bytes BytesOfZeros(int n) {
  if (n <= 0) {
    return {};
  }
  return Bytes(std::string(static_cast<std::size_t>(n), '\0'));
}

int BytesCompare(std::string_view a, std::string_view b, int n) {
  if (n <= 0) {
    return 0;
  }
  // Never reads past either sequence: a shorter one ends earlier and sorts first.
  const auto count = static_cast<std::size_t>(n);
  // Bytes compare as unsigned. "ab" against "abc" gives -1 with n = 3 but 0 with n = 2.
  const int c = a.substr(0, count).compare(b.substr(0, count));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace kelvrane
