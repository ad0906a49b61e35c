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

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
  return b >= low && b <= high;
}

// The sequence at the start of `rest` (never empty): its size, and whether it is well formed in
// the source encoding. An ill-formed sequence is as long as its longest well-formed beginning,
// at least one byte, and becomes one replacement.
struct Sequence {
  std::size_t size;
  bool wellFormed;
};
using SequenceAt = Sequence (*)(std::string_view rest);

Sequence Utf8SequenceAt(std::string_view rest) {
  const auto b0 = static_cast<unsigned char>(rest[0]);
  if (b0 < 0x80) {
    return {1, true};
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (InRange(b0, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(b0, 0xE0, 0xEF)) {
    length = 3;
    if (b0 == 0xE0) {
      low = 0xA0;
    } else if (b0 == 0xED) {
      high = 0x9F;  // no surrogates
    }
  } else if (InRange(b0, 0xF0, 0xF4)) {
    length = 4;
    if (b0 == 0xF0) {
      low = 0x90;
    } else if (b0 == 0xF4) {
      high = 0x8F;  // nothing beyond U+10FFFF
    }
  } else {
    return {1, false};
  }
  std::size_t taken = 1;
  while (taken < length && taken < rest.size() &&
         InRange(static_cast<unsigned char>(rest[taken]), low, high)) {
    low = 0x80;
    high = 0xBF;
    ++taken;
  }
  return {taken, taken == length};
}

// A GBK unit: a single byte below 0x81 (0x80 is the euro sign of code page 936), or a lead byte
// 0x81..0xFE with a byte of the trail range after it. A lead byte without one stands alone, so
// that an ASCII byte after a stray lead byte is kept.
Sequence GbkSequenceAt(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  if (lead <= 0x80) {
    return {1, true};
  }
  if (lead == 0xFF || rest.size() < 2) {
    return {1, false};
  }
  const auto trail = static_cast<unsigned char>(rest[1]);
  if (InRange(trail, 0x40, 0x7E) || InRange(trail, 0x80, 0xFE)) {
    return {2, true};
  }
  return {1, false};
}

}  // namespace

Text WithoutSeparators(std::string_view name) {
  Text out(name);
  std::size_t i = 0;
  while (i < out.size()) {
    if (out[i] == '\\' || out[i] == '/')
      out[i] = '_';
    i += GbkSequenceAt(std::string_view(out).substr(i)).size;
  }
  return out;
}

namespace {

unsigned Utf16Unit(std::string_view s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) |
         (static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8);
}

// A code unit, or a surrogate pair as one character; a lone surrogate is ill formed. The input
// always holds whole code units.
Sequence Utf16LeSequenceAt(std::string_view rest) {
  if (rest.size() < 2) {
    return {rest.size(), false};
  }
  const unsigned unit = Utf16Unit(rest, 0);
  if (unit < 0xD800 || unit > 0xDFFF) {
    return {2, true};
  }
  if (unit <= 0xDBFF && rest.size() >= 4) {
    const unsigned next = Utf16Unit(rest, 2);
    if (next >= 0xDC00 && next <= 0xDFFF) {
      return {4, true};
    }
  }
  return {2, false};
}

// Converts `input` with iconv. Ill-formed sequences never reach iconv: each becomes one
// `replacement`. Well-formed runs go to iconv whole; a character there that it refuses (one the
// target lacks, or an unassigned GBK unit) becomes one `replacement` too.
std::string Convert(const IconvHandle& handle, std::string_view input, std::string_view replacement,
                    SequenceAt sequenceAt) {
  std::string out;
  if (input.empty() || !handle.valid()) {
    return out;
  }
  out.resize(input.size() * 2 + 16);
  std::size_t used = 0;
  const auto put = [&out, &used](std::string_view bytes) {
    if (out.size() - used < bytes.size()) {
      out.resize(out.size() * 2 + bytes.size());
    }
    out.replace(used, bytes.size(), bytes);
    used += bytes.size();
  };

  std::string_view rest = input;
  while (!rest.empty()) {
    std::size_t run = 0;
    while (run < rest.size()) {
      const Sequence sequence = sequenceAt(rest.substr(run));
      if (!sequence.wellFormed) {
        break;
      }
      run += sequence.size;
    }
    if (run == 0) {
      const Sequence bad = sequenceAt(rest);
      put(replacement);
      rest.remove_prefix(bad.size == 0 ? 1 : bad.size);
      continue;
    }

    iconv(handle.get(), nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(rest.data());  // iconv does not write through it
    std::size_t inLeft = run;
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
      // Refused: skip that one character.
      const std::size_t skip = sequenceAt(std::string_view(in, inLeft)).size;
      const std::size_t taken = skip == 0 ? 1 : (skip > inLeft ? inLeft : skip);
      in += taken;
      inLeft -= taken;
      put(replacement);
      iconv(handle.get(), nullptr, nullptr, nullptr, nullptr);
    }
    rest.remove_prefix(run);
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

// Each thread keeps its own descriptors, opened on first use: an iconv descriptor holds a state
// and may not be shared between threads, and opening one costs more than most conversions.

Text Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) {
    return Text(utf8);
  }
  thread_local const IconvHandle handle(kGbk, kUtf8);
  return Convert(handle, utf8, "?", Utf8SequenceAt);
}

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) {
    return std::string(gbk);
  }
  thread_local const IconvHandle handle(kUtf8, kGbk);
  return Convert(handle, gbk, kReplacementUtf8, GbkSequenceAt);
}

Text Utf16LeToGbk(std::string_view utf16le) {
  thread_local const IconvHandle handle(kGbk, kUtf16Le);
  // An odd last byte is half a code unit and is ignored.
  return Convert(handle, utf16le.substr(0, utf16le.size() & ~std::size_t{1}), "?",
                 Utf16LeSequenceAt);
}

std::string GbkToUtf16Le(std::string_view gbk) {
  thread_local const IconvHandle handle(kUtf16Le, kGbk);
  return Convert(handle, gbk, kReplacementUtf16Le, GbkSequenceAt);
}

}  // namespace kelvrane
