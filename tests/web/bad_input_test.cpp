// Arbitrary bytes given to the web operations: nothing throws, crashes or hangs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/loopback_server.h"
#include "web/fetch.h"
#include "web/pattern.h"
#include "web/web_client.h"

namespace kelvrane {
namespace {

constexpr FetchLimits kShortLimits{2, 1};

// The length runs from 0 to maxLength inclusive, so empty strings occur too. An empty alphabet
// stands for all 256 byte values.
std::string RandomBytes(std::mt19937& random, std::size_t maxLength, std::string_view alphabet) {
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::string out(length(random), '\0');
  for (char& c : out) {
    if (alphabet.empty()) {
      c = static_cast<char>(random() & 0xFF);
    } else {
      c = alphabet[random() % alphabet.size()];
    }
  }
  return out;
}

// Addresses on loopback at a port where nothing listens, so that whatever curl makes of them
// never leaves the machine and ends at once.
TEST(BadInputTest, ArbitraryAddressesGiveEmptyBytes) {
  // The fixed seed repeats the same byte sequence in each run, so a failure can be reproduced.
  std::mt19937 random(7);
  const std::string closed = "127.0.0.1:" + std::to_string(test::UnusedLoopbackPort());
  WebClient client(kShortLimits);
  for (int i = 0; i < 200; ++i) {
    const std::string tail = RandomBytes(random, 64, {});
    for (const std::string& address :
         {tail, "http://" + closed + "/" + tail, "https://" + closed + "/?" + tail,
          "http://" + closed + "#" + tail}) {
      EXPECT_TRUE(FetchBytes(address, kShortLimits).empty());
    }
    EXPECT_TRUE(client.PostForm(closed + "/" + tail, tail).empty());
    EXPECT_TRUE(client.Get("http://" + closed + "/" + tail).empty());
    EXPECT_TRUE(
        client.PostSecure(closed.substr(0, 9) + "/" + tail, tail, test::UnusedLoopbackPort())
            .empty());
  }
  // One mebibyte of text, tried as a host name, as a path and as a form body.
  const std::string huge(1 << 20, 'h');
  EXPECT_TRUE(FetchBytes("http://" + huge).empty());
  EXPECT_TRUE(FetchBytes("http://" + closed + "/" + huge).empty());
  EXPECT_TRUE(client.PostForm(huge, huge).empty());
}

TEST(BadInputTest, ArbitraryExpressionsAndTextsNeverThrow) {
  std::mt19937 random(11);
  // Drawing from the characters of the pattern syntax makes groups, classes and repeats frequent,
  // which random bytes would seldom form.
  const std::string_view syntax = "ab()[]{}*+?|^$.\\-,:=!<>0123dDwWsSbBx\r\n\"/";
  Pattern pattern;
  for (int i = 0; i < 2000; ++i) {
    const std::string expression = RandomBytes(random, 12, syntax);
    // Even rounds search text made of the same characters, so that matches are likely; odd rounds
    // search arbitrary bytes.
    const std::string text = RandomBytes(random, 200, i % 2 == 0 ? syntax : std::string_view{});
    const bool compiled = PatternCompile(pattern, expression, i % 3 != 0);
    // The same Pattern serves all rounds, so after a failed compile this also checks that no
    // expression from an earlier round still matches.
    const MatchList matches = PatternFindAll(pattern, text);
    if (!compiled) {
      EXPECT_TRUE(matches.empty());
    }
    // Starting at 0 and comparing with "at least" lets an empty match stand right where the
    // previous one ended.
    std::size_t previousEnd = 0;
    for (const Match& m : matches) {
      // An assertion that stops the test, because parts[0] is read next.
      ASSERT_FALSE(m.parts.empty());
      const MatchPart& whole = m.parts[0];
      EXPECT_TRUE(whole.matched);
      EXPECT_GE(whole.start, previousEnd);  // in order, never overlapping
      EXPECT_LE(whole.start + whole.length, text.size());
      EXPECT_EQ(MatchText(m, text).size(), whole.length);
      previousEnd = whole.start + whole.length;
    }
  }
}

}  // namespace
}  // namespace kelvrane
