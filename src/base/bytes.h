// Operations on byte buffers; they count plain bytes.
#pragma once

#include <initializer_list>

#include "base/types.h"

namespace kelvrane {

int BytesLen(const Bytes& b);
Bytes BytesLeft(const Bytes& b, int n);
Bytes BytesRight(const Bytes& b, int n);
Bytes BytesJoin(std::initializer_list<std::string_view> parts);
Bytes BytesOfZeros(int n);
int BytesCompare(std::string_view a, std::string_view b, int n);

}  // namespace kelvrane
