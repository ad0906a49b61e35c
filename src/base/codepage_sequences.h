// The sequence rules of the code page conversions, shared by every platform's converter: which
// bytes form one character in each encoding, and how ill-formed input is replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvrane::codepage {

// The sequence at the start of `rest` (never empty): its size, and whether it is well formed in
// the source encoding. An ill-formed sequence is as long as its longest well-formed beginning,
// at least one byte, and becomes one replacement.
struct Sequence {
  std::size_t size;
  bool wellFormed;
};
using SequenceAt = Sequence (*)(std::string_view rest);

Sequence Utf8SequenceAt(std::string_view rest);
// A GBK unit: a single byte below 0x81 (0x80 is the euro sign of code page 936), or a lead byte
// 0x81..0xFE with a byte of the trail range after it. A lead byte without one stands alone, so
// that an ASCII byte after a stray lead byte is kept.
Sequence GbkSequenceAt(std::string_view rest);
// A code unit, or a surrogate pair as one character; a lone surrogate is ill formed. The input
// always holds whole code units.
Sequence Utf16LeSequenceAt(std::string_view rest);

bool IsAscii(std::string_view text);

inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD
inline constexpr std::string_view kReplacementUtf16Le = "\xFD\xFF";   // U+FFFD

// Converts `input`: ill-formed sequences never reach the platform's converter, each becomes one
// `replacement`. Well-formed runs go to `convertRun(run, out)` whole, which appends their
// conversion to `out` and puts one `replacement` for each character the target lacks.
template <typename ConvertRun>
std::string ConvertWellFormedRuns(std::string_view input, std::string_view replacement,
                                  SequenceAt sequenceAt, ConvertRun&& convertRun) {
  std::string out;
  out.reserve(input.size() * 2 + 16);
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
      out.append(replacement);
      rest.remove_prefix(bad.size == 0 ? 1 : bad.size);
      continue;
    }
    convertRun(rest.substr(0, run), out);
    rest.remove_prefix(run);
  }
  return out;
}

}  // namespace kelvrane::codepage
