#include "base/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

#include "base/codepage_sequences.h"

namespace kelvrane {

namespace {

using codepage::SequenceAt;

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

// Converts a well-formed run with iconv; a character that it refuses (one the target lacks, or
// an unassigned GBK unit) becomes one `replacement`. `outPerIn` is the most bytes the target
// takes for a byte of the run, so that the room made for the output is what it needs (a large
// page is not held twice over), and grows only where it was too little.
void IconvRun(const IconvHandle& handle, std::string_view run, std::string_view replacement,
              SequenceAt sequenceAt, std::size_t outPerIn, std::string& out) {
  std::size_t used = out.size();
  out.resize(used + run.size() * outPerIn + 16);
  iconv(handle.get(), nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(run.data());  // iconv does not write through it
  std::size_t inLeft = run.size();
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
    if (out.size() - used < replacement.size()) {
      out.resize(out.size() * 2 + replacement.size());
    }
    out.replace(used, replacement.size(), replacement);
    used += replacement.size();
    iconv(handle.get(), nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
}

std::string Convert(const IconvHandle& handle, std::string_view input, std::string_view replacement,
                    SequenceAt sequenceAt, std::size_t outPerIn) {
  if (input.empty() || !handle.valid()) {
    return {};
  }
  return codepage::ConvertWellFormedRuns(
      input, replacement, sequenceAt, [&](std::string_view run, std::string& out) {
        IconvRun(handle, run, replacement, sequenceAt, outPerIn, out);
      });
}

// "GBK" is code page 936 (0x80 is the euro sign); "GB18030" differs from it there.
constexpr char kGbk[] = "GBK";
constexpr char kUtf8[] = "UTF-8";
constexpr char kUtf16Le[] = "UTF-16LE";

}  // namespace

// Each thread keeps its own descriptors, opened on first use: an iconv descriptor holds a state
// and may not be shared between threads, and opening one costs more than most conversions.

Text Utf8ToGbk(std::string_view utf8) {
  if (codepage::IsAscii(utf8)) {
    return Text(utf8);
  }
  thread_local const IconvHandle handle(kGbk, kUtf8);
  return Convert(handle, utf8, "?", codepage::Utf8SequenceAt, 1);
}

std::string GbkToUtf8(std::string_view gbk) {
  if (codepage::IsAscii(gbk)) {
    return std::string(gbk);
  }
  thread_local const IconvHandle handle(kUtf8, kGbk);
  return Convert(handle, gbk, codepage::kReplacementUtf8, codepage::GbkSequenceAt, 2);
}

Text Utf16LeToGbk(std::string_view utf16le) {
  thread_local const IconvHandle handle(kGbk, kUtf16Le);
  // An odd last byte is half a code unit and is ignored.
  return Convert(handle, utf16le.substr(0, utf16le.size() & ~std::size_t{1}), "?",
                 codepage::Utf16LeSequenceAt, 1);
}

std::string GbkToUtf16Le(std::string_view gbk) {
  thread_local const IconvHandle handle(kUtf16Le, kGbk);
  return Convert(handle, gbk, codepage::kReplacementUtf16Le, codepage::GbkSequenceAt, 2);
}

}  // namespace kelvrane
