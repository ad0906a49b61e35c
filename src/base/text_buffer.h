// A growable in-memory byte file with a position, used to gather many small Texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

class TextBuffer {
 public:
  void Append(std::string_view t);
  void Append(std::int32_t number);
  void Append(double number);
  void Rewind() { position_ = 0; }
  // Bytes from the position up to the first NUL or 0x1A that is not the second byte of a
  // double-byte unit, or to the end. Moves the position past what was read.
  Text ReadText();

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace kelvrane
