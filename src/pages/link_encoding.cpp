#include "pages/link_encoding.h"

#include "base/text.h"

namespace kelvrane {

namespace {

bool StaysPlain(char byte) {
  return IsUnreservedByte(byte) || byte == '/';
}

}  // namespace

Text PercentEncodedPath(std::string_view path) {
  return PercentEncoded(path, StaysPlain);
}

}  // namespace kelvrane
