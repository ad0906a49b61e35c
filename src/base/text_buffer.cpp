#include "base/text_buffer.h"

#include "base/convert.h"
#include "base/text.h"

namespace kelvrane {

void TextBuffer::Append(std::string_view t) {
  // Like a write to a file: bytes at the position are overwritten, the buffer grows at its end.
  const std::size_t overlap = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  if (t.size() <= overlap) {
    bytes_.replace(position_, t.size(), t);
  } else {
    bytes_.resize(position_);
    bytes_.append(t);
  }
  position_ += t.size();
}

void TextBuffer::Append(std::int32_t number) {
  Append(AsText(number));
}

void TextBuffer::Append(double number) {
  Append(AsText(number));
}

Text TextBuffer::ReadText() {
  const std::size_t begin = position_ < bytes_.size() ? position_ : bytes_.size();
  std::size_t i = begin;
  while (i < bytes_.size()) {
    const auto byte = static_cast<unsigned char>(bytes_[i]);
    if (byte == 0x00 || byte == 0x1A) {
      break;
    }
    // A double-byte unit is taken whole, so a 0x1A as its second byte does not end the text. A
    // NUL always does, also after a lead byte, and a lead byte that is the last byte ends it.
    if (IsLeadByte(bytes_[i]) && i + 1 < bytes_.size() && bytes_[i + 1] != '\0') {
      i += 2;
    } else {
      ++i;
    }
  }
  const std::size_t end = i < bytes_.size() ? i : bytes_.size();
  position_ = end;
  return bytes_.substr(begin, end - begin);
}

}  // namespace kelvrane
