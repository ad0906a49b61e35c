// Bad input of every kind: huge, binary, NUL-holding and invalid GBK. Nothing may crash, hang or
// throw, and the results keep their promises.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/text.h"
#include "base/text_buffer.h"
#include "support/test_environment.h"

namespace kelvrane {
namespace {

using namespace std::string_literals;

// Random byte strings drawn mostly from the bytes that matter at the edges.
class Noise {
 public:
  // A fixed seed repeats the same bytes on each run with the same standard library, so a failing
  // round can be found again. Other libraries may draw differently, as the standard leaves the
  // distributions' results to them.
  explicit Noise(unsigned seed) : random_(seed) {}

  std::string Text(std::size_t maxSize) {
    // The s suffix matters: built from a plain literal, the string would end at its leading NUL
    // and be empty.
    static const std::string kAlphabet = "\0\x1A\x80\xA1\xA3\xB0\xD6\xFF,/\\ a A0.e-*?"s;
    std::uniform_int_distribution<std::size_t> size(0, maxSize);
    // Both bounds count, so p runs from 0 to size() + 3. With 21 characters in the alphabet that
    // is 25 values, of which the last four (21 to 24) mean "take a byte of any value".
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() + 3);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::string out(size(random_), '\0');
    for (char& c : out) {
      const std::size_t p = pick(random_);
      c = p < kAlphabet.size() ? kAlphabet[p] : static_cast<char>(anyByte(random_));
    }
    return out;
  }
  int Number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::mt19937 random_;
};

// Goes one character at a time: the lead byte gives the length n, and the n - 1 bytes after it
// must have the top bits 10. 0x80 to 0xC1 and 0xF5 upwards cannot begin a character and give 0. An
// empty view is valid.
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80                  ? 1
                    : (b >= 0xC2 && b < 0xE0) ? 2
                    : (b >= 0xE0 && b < 0xF0) ? 3
                    : (b >= 0xF0 && b < 0xF5) ? 4
                                              : 0;
    // The length is checked before the loop below, which keeps s[i + k] inside the view when the
    // last character is cut short.
    if (n == 0 || i + n > s.size()) {
      return false;
    }
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += n;
  }
  return true;
}

TEST(BadInputTest, TextOperationsKeepTheirPromisesOnNoise) {
  Noise noise(12345);
  for (int round = 0; round < 3000; ++round) {
    const std::string t = noise.Text(40);
    const std::string sub = noise.Text(3);
    // Texts have at most 40 bytes, so the range takes in negative starts, zero and starts past the
    // end.
    const int start = noise.Number(-3, 45);

    const int found = TextFind(t, sub, start, round % 2 == 0);
    // Positions count from 1, and -1 means not found. A two-byte match at 3 covers bytes 3 and 4,
    // so the text needs at least 3 - 1 + 2 = 4 bytes.
    if (found != -1) {
      ASSERT_GE(found, 1);
      ASSERT_LE(static_cast<std::size_t>(found) - 1 + sub.size(), t.size());
    }
    // Only odd rounds pass false as the last argument to TextFind, and only there must the bytes
    // found equal those sought.
    if (!sub.empty() && round % 2 == 1 && found != -1) {
      ASSERT_EQ(t.compare(static_cast<std::size_t>(found) - 1, sub.size(), sub), 0);
    }

    // Replacing a text by itself changes nothing; removing it leaves no longer text.
    ASSERT_EQ(TextReplace(t, sub, sub), t);
    ASSERT_LE(TextReplace(t, sub).size(), t.size());
    // The result is dropped: with random limits and flags the call only has to return. The same
    // goes for the other bare calls below.
    TextReplace(t, sub, noise.Text(5), start, noise.Number(-2, 3), round % 3 == 0);

    // Joining the pieces with the separator gives the text back, but for a dropped trailing one.
    const std::string separator = sub.empty() ? "," : sub;
    // For example "a,b," may split into "a" and "b"; they join to "a,b", which equals the text
    // once one separator is added.
    const TextList items = TextSplit(t, separator);
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
      joined += (i == 0 ? "" : separator) + items[i];
    }
    if (!t.empty()) {
      ASSERT_TRUE(joined == t || joined + separator == t) << testing::PrintToString(t);
    }
    ASSERT_LE(TextSplit(t, separator, 2).size(), 2u);

    const std::string trimmed = TextTrim(t);
    // Trimming may only cut at the ends, so the result is one unbroken piece of the text. An empty
    // result passes too, since find gives 0 for it.
    ASSERT_NE(t.find(trimmed), std::string::npos);
    ASSERT_EQ(TextUpper(t).size(), t.size());
    TextCompare(t, sub);
    TextLeft(t, start);
    TextRight(t, start);
    // Codes from -111 to 1665, thus also negative ones and ones that do not fit a byte.
    TextOfCode(start * 37);
    BytesCompare(t, sub, start);
    BytesRight(Bytes(t), start);

    AsNumber(t);
    AsInteger(t);
    FloorToInt(AsNumber(t));
    AsText(Bytes(t));
    Md5Hex(t);

    ASSERT_TRUE(IsValidUtf8(GbkToUtf8(t))) << testing::PrintToString(t);
    // Whatever came in, what goes out in GBK converts back to UTF-8 without a replacement.
    const std::string gbk = Utf8ToGbk(t);
    ASSERT_EQ(GbkToUtf8(gbk).find("\xEF\xBF\xBD"), std::string::npos) << testing::PrintToString(t);
    Utf16LeToGbk(t);
    GbkToUtf16Le(t);

    TextBuffer buffer;
    buffer.Append(t);
    // Reading starts where the buffer stands, so it must go back to the beginning after the
    // append.
    buffer.Rewind();
    const Text read = buffer.ReadText();
    // The text read has to be a NUL-free beginning of what was put in.
    ASSERT_EQ(read.find('\0'), std::string::npos);
    ASSERT_EQ(t.compare(0, read.size(), read), 0);
  }
}

TEST(BadInputTest, ValidGbkSurvivesTheTripThroughUtf8) {
  Noise noise(777);
  for (int round = 0; round < 500; ++round) {
    std::string gbk;
    const int characters = noise.Number(0, 30);
    for (int i = 0; i < characters; ++i) {
      if (noise.Number(0, 2) == 0) {
        gbk.push_back(static_cast<char>(noise.Number(0x20, 0x7E)));
      } else {
        // Lead bytes stop at 0xD6 because row 0xD7 has unassigned places at its end, which could
        // not make the round trip.
        gbk.push_back(static_cast<char>(noise.Number(0xB0, 0xD6)));  // level-1 hanzi rows
        gbk.push_back(static_cast<char>(noise.Number(0xA1, 0xFE)));
      }
    }
    ASSERT_EQ(Utf8ToGbk(GbkToUtf8(gbk)), gbk);
    ASSERT_EQ(Utf16LeToGbk(GbkToUtf16Le(gbk)), gbk);
  }
}

TEST(BadInputTest, HugeTexts) {
  const std::string huge(2 << 20, 'a');
  EXPECT_EQ(TextFind(huge, "b"), -1);
  // The match begins at the last "a", whose position counted from 1 is the size of the run.
  EXPECT_EQ(TextFind(huge + "b", "ab"), static_cast<int>(huge.size()));
  EXPECT_EQ(TextReplace(huge, "a", "bb").size(), 2 * huge.size());
  // 262144 separators in a row give as many empty pieces, as the one after the last separator is
  // dropped.
  EXPECT_EQ(TextSplit(huge.substr(0, 1 << 18), "a").size(), std::size_t{1} << 18);
  EXPECT_EQ(TextSplit(huge + ",", ",").size(), 1u);
  EXPECT_EQ(TextTrim(" " + huge + " ").size(), huge.size());
  EXPECT_EQ(AsInteger(huge), 0);
  EXPECT_EQ(AsNumber(std::string(1 << 20, '1')), HUGE_VAL);
  EXPECT_EQ(AsInteger(std::string(1 << 20, '1')), 2147483647);
  EXPECT_EQ(Md5Hex(huge).size(), 32u);
  const std::string lead(1 << 20, '\xB0');
  EXPECT_EQ(TextFind(lead, "\xB0\xB0\xB0"), 1);
  // 1048576 lead bytes pair up into 524288 units, each three bytes long in UTF-8.
  EXPECT_EQ(GbkToUtf8(lead).size(), 3 * lead.size() / 2);  // one replacement per unit
  // Read as UTF-8, each 0xB0 is a continuation byte with no lead, so every byte gives its own
  // question mark.
  EXPECT_EQ(Utf8ToGbk(lead), std::string(lead.size(), '?'));
}

TEST(BadInputTest, StrangePathsGiveFailuresNotCrashes) {
  const std::string folder = test::MakeTempFolder("strange");
  const Text base = Utf8ToGbk(folder) + "\\";
  const std::vector<std::string> names = {
      "*",
      "?",
      "\\\\",
      "\x80",
      "\xFF\xFE",
      "a\0b"s,
      "\xB0",
      std::string(5000, 'n'),
      std::string(100000, '\\'),
      "..",
      "*\\*",
      "\xA1\xA1",
      "con",
      "\x95\\",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name.substr(0, 20)));
    PathExists(name);
    PathExists(base + name);
    ReadWholeFile(base + name);
    // Whether a name can be written depends on the system, so both answers pass; but after true
    // the content must read back.
    const bool written = WriteWholeFile(base + name, Bytes("x"s));
    if (written) {
      EXPECT_EQ(ReadWholeFile(base + name).str(), "x");
    }
    // The "m" in front keeps the folder's name apart from the file that may just have been
    // written.
    MakeFolder(base + "m" + name);
    NativePath(name);
  }
  EXPECT_FALSE(WriteWholeFile(base + std::string(5000, 'n'), Bytes("x"s)));
}

}  // namespace
}  // namespace kelvrane
