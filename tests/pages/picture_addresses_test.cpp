// Candidate addresses as marketplaces write them: protocol-relative addresses, addresses that
// end before the closing double quote, and size marks after a picture's own name.
#include "pages/picture_addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvrane {
namespace {

// Checks how picture addresses are found in page text and brought into a form that can be fetched.
// The tables cover cutting size marks off a name, choosing and applying a document's scheme,
// collecting candidates from markup and scripts, and finding the byte where an address ends.
// Candidates are turned into strings first, so that one comparison covers their order, origin,
// written form and resolved address.
struct MarkCase {
  std::string written;
  std::string full;
};

// A mark is cut only where a picture name remains. In a.png_50x50.jpg the ending before the mark
// is the real one, giving a.png; in 8571_3213.32x32.jpg the mark sits before the ending, giving
// 8571_3213.jpg. Repeated marks all go, so a.jpg_60x60.jpg_60x60.jpg becomes a.jpg.
TEST(StripSizeMarksTest, CutsMarksThatFollowAPictureName) {
  // The unchanged rows mark the limits: a_400x400.jpg has no picture ending before the underscore,
  // 400x lacks its second number, .310x310.jpg would leave no name, and the mark after ?x= belongs
  // to a query.
  const MarkCase cases[] = {
      {"//h/a.jpg_400x400.jpg", "//h/a.jpg"},
      {"//h/a.jpg_120x90.jpg", "//h/a.jpg"},
      {"//h/a.jpg_430x430q90.jpg", "//h/a.jpg"},
      {"//h/a.jpg_40x40q90.jpg_.webp", "//h/a.jpg"},
      {"//h/a.jpg_q90.jpg", "//h/a.jpg"},
      {"//h/a.jpg_b.jpg", "//h/a.jpg"},
      {"//h/a.png_50x50.jpg", "//h/a.png"},
      {"//h/a.png_40x40q90.jpg", "//h/a.png"},
      {"//h/a.jpeg_60x60.jpg", "//h/a.jpeg"},
      {"//h/a.jpg_.webp", "//h/a.jpg"},
      {"//h/8571_3213.32x32.jpg", "//h/8571_3213.jpg"},
      {"//h/8571_3213.310x310.jpg", "//h/8571_3213.jpg"},
      {"//h/8571_3213.summ.jpg", "//h/8571_3213.jpg"},
      {"//h/8571_3213.search.jpg", "//h/8571_3213.jpg"},
      {"//h/a.jpg_60x60.jpg_60x60.jpg", "//h/a.jpg"},
      // No mark, or something that only looks like one: unchanged.
      {"//h/a.jpg", "//h/a.jpg"},
      {"//h/a_b.jpg", "//h/a_b.jpg"},
      {"//h/a_400x400.jpg", "//h/a_400x400.jpg"},
      {"//h/a.jpg_400x.jpg", "//h/a.jpg_400x.jpg"},
      {"//h/a.jpg_x400.jpg", "//h/a.jpg_x400.jpg"},
      {"//h/a.jpg_400x400q.jpg", "//h/a.jpg_400x400q.jpg"},
      {"//h/a.jpg_big.jpg", "//h/a.jpg_big.jpg"},
      {"//h/.310x310.jpg", "//h/.310x310.jpg"},
      {"//h/a.jpg?x=_60x60.jpg", "//h/a.jpg?x=_60x60.jpg"},
      {"", ""},
  };
  for (const MarkCase& c : cases) {
    EXPECT_EQ(StripSizeMarks(c.written), c.full) << c.written;
  }
}

TEST(DocumentSchemeTest, SecureOnlyForSecureDocuments) {
  EXPECT_EQ(DocumentScheme("https://item.example/x"), "https");
  EXPECT_EQ(DocumentScheme("HTTPS://item.example/x"), "https");
  EXPECT_EQ(DocumentScheme("http://item.example/x"), "http");
  // Without a document address the scheme falls back to http.
  EXPECT_EQ(DocumentScheme(""), "http");
  EXPECT_EQ(ResolveAddress("//h/a.jpg", "https"), "https://h/a.jpg");
  // A scheme that is written out stays, even if it differs from the document's; only a bare //
  // takes it over.
  EXPECT_EQ(ResolveAddress("http://h/a.jpg", "https"), "http://h/a.jpg");
  EXPECT_EQ(ResolveAddress("https://h/a.jpg", "http"), "https://h/a.jpg");
}

struct FindCase {
  std::string name;
  std::string text;
  // written -> address to fetch, in order; "P:" marks a candidate of the address pattern.
  std::vector<std::string> expected;
};

// Flattens each candidate into one string, so a failed comparison shows readable lines and a wrong
// fromPattern flag fails too.
std::vector<std::string> Describe(const std::vector<AddressCandidate>& candidates) {
  std::vector<std::string> described;
  for (const AddressCandidate& c : candidates) {
    // The parentheses matter: ?: binds more loosely than +, so without them a pattern candidate
    // would be described by P: alone.
    described.push_back((c.fromPattern ? "P:" : "") + c.written + " -> " + c.address);
  }
  return described;
}

// The same text can hold an address and things that resemble one: // counts after a quote, an
// equals sign or a parenthesis, but not in a comment, in /x//y or in a//b. In the double-byte row
// the backslash follows 0xB1 as the second half of a character, so it has to stay in the address.
TEST(FindAddressCandidatesTest, FindsTheFormsThatPagesWrite) {
  const FindCase cases[] = {
      {"PatternFormStaysAsItIs",
       "<img src=\"http://h/a.jpg\"><b style=\"background:url(http://h/b.jpg)\">",
       {"P:http://h/a.jpg -> http://h/a.jpg", "P:http://h/b.jpg -> http://h/b.jpg"}},
      {"ProtocolRelativeAfterQuoteEqualsAndParenthesis",
       "<img data-src=\"//g/a.jpg\" src='//g/b.jpg'><i style=\"background:url(//g/c.jpg)\">"
       "<x y=//g/d.jpg>",
       {"//g/a.jpg -> http://g/a.jpg", "//g/b.jpg -> http://g/b.jpg", "//g/c.jpg -> http://g/c.jpg",
        "//g/d.jpg -> http://g/d.jpg"}},
      {"CommentsAndPathsAreNoAddresses", "// a comment\n<a href=\"/x//y\">a//b</a>", {}},
      {"SingleQuotedChoiceEndsAtEachQuote",
       "src=\"' + (location.protocol==='http:' ? '//g/a.jpg' : '//s/a.jpg') + '\"",
       {"//g/a.jpg -> http://g/a.jpg", "//s/a.jpg -> http://s/a.jpg"}},
      {"SrcsetListEndsAtSpaces",
       "<img srcset=\"http://h/a.jpg 1x, http://h/b.jpg 2x\">",
       {"http://h/a.jpg -> http://h/a.jpg", "http://h/b.jpg -> http://h/b.jpg"}},
      {"JsonInAnAttributeEndsAtQuoteEntities",
       "data-imgs=\"{&quot;preview&quot;:&quot;https://c/a.400x400.jpg&quot;,"
       "&quot;original&quot;:&quot;https://c/a.jpg&quot;}\"",
       {"https://c/a.400x400.jpg -> https://c/a.400x400.jpg",
        "https://c/a.jpg -> https://c/a.jpg"}},
      {"LineEndEndsAnAddress",
       "x=\"http://h/a.jpg\nhttp://h/b.jpg\"",
       {"http://h/a.jpg -> http://h/a.jpg", "http://h/b.jpg -> http://h/b.jpg"}},
      {"ScriptArrayOfQuotedAddresses",
       "\"offerImgList\":[\"https://c/1.jpg\",\"https://c/2.jpg\"]",
       {"P:https://c/1.jpg -> https://c/1.jpg", "P:https://c/2.jpg -> https://c/2.jpg"}},
      {"DoubleByteCharactersBelongToTheAddress",
       "src=\"//g/\xb1\\\xcd.jpg\"",
       {"//g/\xb1\\\xcd.jpg -> http://g/\xb1\\\xcd.jpg"}},
      // The scan finds no address without a host; the pattern keeps its own match.
      {"AnAddressWithoutAHostIsNone", "src=\"//\" u=\"http://\"", {"P:http:// -> http://"}},
      {"UnclosedEndsWithTheText", "src=\"//g/a.jpg", {"//g/a.jpg -> http://g/a.jpg"}},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(Describe(FindAddressCandidates(c.text, "http")), c.expected) << c.name;
  }
}

// Guards against a fixed http, which the table above could not reveal.
TEST(FindAddressCandidatesTest, ProtocolRelativeTakesTheDocumentScheme) {
  EXPECT_EQ(Describe(FindAddressCandidates("src=\"//g/a.jpg\"", "https")),
            std::vector<std::string>{"//g/a.jpg -> https://g/a.jpg"});
}

TEST(AddressEndTest, StopsAtTheFirstByteThatCannotBelongToAnAddress) {
  // An ampersand ends the address only as part of &quot;, so ?x=1&y=2 is kept up to 18. A lead
  // byte with no second byte, as in the last row, is left out, giving 9.
  const std::pair<std::string, std::size_t> cases[] = {
      {"http://h/a.jpg", 14},     {"http://h/a.jpg\"", 14}, {"http://h/a.jpg'x", 14},
      {"http://h/a.jpg x", 14},   {"http://h/a.jpg)", 14},  {"http://h/a.jpg&quot;", 14},
      {"http://h/a?x=1&y=2", 18}, {"http://h/a\r\n", 10},   {"http://h/\x81", 9},
  };
  for (const auto& [text, end] : cases) {
    EXPECT_EQ(AddressEnd(text, 0), end) << text;
  }
}

}  // namespace
}  // namespace kelvrane
