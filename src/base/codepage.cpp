#include "base/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace kelvrane {

namespace {

// One conversion descriptor of iconv, closed when it goes.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (valid()) {
      iconv_close(cd_);
    }
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// How many input bytes a refused sequence at the start of `rest` takes (at least 1, at most
// rest.size()); each refused sequence is written as one replacement.
using RefusedSize = std::size_t (*)(std::string_view rest);

std::size_t InRange(unsigned char b, unsigned char low, unsigned char high) {
  return b >= low && b <= high;
}

// A well-formed UTF-8 sequence that iconv refuses is a character that the target lacks and is
// skipped whole; an ill-formed one is skipped by its longest well-formed beginning (at least one
// byte), so every bad sequence becomes one replacement.
std::size_t RefusedUtf8Size(std::string_view rest) {
  const auto b0 = static_cast<unsigned char>(rest[0]);
  std::size_t length = 1;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (InRange(b0, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(b0, 0xE0, 0xEF)) {
    length = 3;
    if (b0 == 0xE0) {
      low = 0xA0;
    } else if (b0 == 0xED) {
      high = 0x9F;
    }
  } else if (InRange(b0, 0xF0, 0xF4)) {
    length = 4;
    if (b0 == 0xF0) {
      low = 0x90;
    } else if (b0 == 0xF4) {
      high = 0x8F;
    }
  }
  std::size_t taken = 1;
  while (taken < length && taken < rest.size()) {
    const auto b = static_cast<unsigned char>(rest[taken]);
    if (!InRange(b, low, high)) {
      break;
    }
    low = 0x80;
    high = 0xBF;
    ++taken;
  }
  return taken;
}

// An invalid GBK unit (a lead byte with a byte of the trail range after it) is skipped whole;
// any other refused byte alone, so that an ASCII byte after a stray lead byte is kept.
std::size_t RefusedGbkSize(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  if (rest.size() >= 2 && InRange(lead, 0x81, 0xFE)) {
    const auto trail = static_cast<unsigned char>(rest[1]);
    if (InRange(trail, 0x40, 0x7E) || InRange(trail, 0x80, 0xFE)) {
      return 2;
    }
  }
  return 1;
}

// A surrogate pair is one character; anything else one code unit.
std::size_t RefusedUtf16LeSize(std::string_view rest) {
  if (rest.size() < 2) {
    return rest.size();
  }
  const unsigned unit = static_cast<unsigned char>(rest[0]) |
                        (static_cast<unsigned>(static_cast<unsigned char>(rest[1])) << 8);
  if (unit >= 0xD800 && unit <= 0xDBFF && rest.size() >= 4) {
    const unsigned next = static_cast<unsigned char>(rest[2]) |
                          (static_cast<unsigned>(static_cast<unsigned char>(rest[3])) << 8);
    if (next >= 0xDC00 && next <= 0xDFFF) {
      return 4;
    }
  }
  return 2;
}

std::string Convert(const IconvHandle& handle, std::string_view input, std::string_view replacement,
                    RefusedSize refusedSize) {
  std::string out;
  if (input.empty() || !handle.valid()) {
    return out;
  }
  iconv(handle.get(), nullptr, nullptr, nullptr, nullptr);
  out.resize(input.size() * 2 + 16);
  std::size_t used = 0;
  char* in = const_cast<char*>(input.data());  // iconv does not write through it
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t result = iconv(handle.get(), &in, &inLeft, &outPtr, &outLeft);
    used = static_cast<std::size_t>(outPtr - out.data());
    if (result != static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (errno != EILSEQ && errno != EINVAL) {
      break;
    }
    std::size_t skip = refusedSize(std::string_view(in, inLeft));
    skip = skip == 0 ? 1 : (skip > inLeft ? inLeft : skip);
    in += skip;
    inLeft -= skip;
    if (out.size() - used < replacement.size()) {
      out.resize(out.size() * 2 + replacement.size());
    }
    out.replace(used, replacement.size(), replacement);
    used += replacement.size();
    iconv(handle.get(), nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
  return out;
}

bool IsAscii(std::string_view t) {
  for (char c : t) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

// "GBK" is code page 936 (0x80 is the euro sign); "GB18030" differs from it there.
constexpr char kGbk[] = "GBK";
constexpr char kUtf8[] = "UTF-8";
constexpr char kUtf16Le[] = "UTF-16LE";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kReplacementUtf16Le = "\xFD\xFF";   // U+FFFD

}  // namespace

// Each thread keeps its own descriptors, opened on first use: iconv descriptors hold a state and
// may not be shared between threads, and opening one per call costs more than most conversions.

Text Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) {
    return Text(utf8);
  }
  thread_local const IconvHandle handle(kGbk, kUtf8);
  return Convert(handle, utf8, "?", RefusedUtf8Size);
}

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) {
    return std::string(gbk);
  }
  thread_local const IconvHandle handle(kUtf8, kGbk);
  return Convert(handle, gbk, kReplacementUtf8, RefusedGbkSize);
}

Text Utf16LeToGbk(std::string_view utf16le) {
  thread_local const IconvHandle handle(kGbk, kUtf16Le);
  // An odd last byte is half a code unit and is ignored.
  return Convert(handle, utf16le.substr(0, utf16le.size() & ~std::size_t{1}), "?",
                 RefusedUtf16LeSize);
}

std::string GbkToUtf16Le(std::string_view gbk) {
  thread_local const IconvHandle handle(kUtf16Le, kGbk);
  return Convert(handle, gbk, kReplacementUtf16Le, RefusedGbkSize);
}

}  // namespace kelvrane
