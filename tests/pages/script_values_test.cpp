// Values read out of page scripts after a key: the key forms, the escapes, the ")" that the
// page text turned into a double quote, and values that never end.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "pages/script_values.h"

namespace kelvrane {
namespace {

// One script text with the values expected after the key, in page order. An empty list means that
// the key gives no value at all, which differs from a list holding one empty string.
struct ValuesCase {
  std::string description;
  std::string text;  // UTF-8, read as GBK
  std::string key;
  std::vector<std::string> values;  // UTF-8
};

TEST(ScriptValuesTest, KeysEscapesAndEnds) {
  const std::vector<ValuesCase> cases = {
      {"JSON key", R"({"price":"3.80","x":1})", "price", {"3.80"}},
      {"bare key, single quotes", "{ title: 'abc', cid: '5' }", "title", {"abc"}},
      {"blanks round the colon", "{ \"price\" :\n \"3\" }", "price", {"3"}},
      {"bare number", R"({"price":12.5,"b":2})", "price", {"12.5"}},
      {"every value in order", R"([{"price":"1"},{"price":"2"}])", "price", {"1", "2"}},
      {"a longer key is another key", "{ rcid: '16', cid: '2017' }", "cid", {"2017"}},
      {"a key that only ends another", R"({"skuPrice":"9","price":"8"})", "price", {"8"}},
      {"no colon: no value", "<em class=\"price\">5</em> price = 3", "price", {}},
      {"an object is no value", R"({"price":{"a":"1"}})", "price", {}},
      {"\\u escapes into GBK", R"({"title":"\u3010\u65b0\u3011\u676f"})", "title", {"【新】杯"}},
      {"escaped quote and slash", R"({"t":"a\"b\/c\\d"})", "t", {"a\"b/c\\d"}},
      {"a surrogate pair GBK lacks", R"({"t":"a\ud83d\ude00b"})", "t", {"a?b"}},
      {"a lone surrogate", R"({"t":"a\ud83db"})", "t", {"a?b"}},
      {"a broken escape stays", R"({"t":"a\u12"})", "t", {"au12"}},
      {"a \")\" of the page inside a value",
       "{\"title\":\"杯(大号\"新款\",\"a\":1}",
       "title",
       {"杯(大号)新款"}},
      {"\")\" at the value's end", "{\"title\":\"杯(大号\"\",\"a\":1}", "title", {"杯(大号)"}},
      {"never ends", "{\"title\":\"abc", "title", {}},
      {"a line ends first", "{\"title\":\"abc\n\"}", "title", {}},
      {"nothing after a value that never ends", "{\"t\":\"a\n \"t\":\"b\"}", "t", {}},
      {"a backslash at the end", "{\"t\":\"a\\", "t", {}},
  };
  for (const ValuesCase& c : cases) {
    std::vector<Text> expected;
    for (const std::string& value : c.values) {
      // ScriptValues returns the page's GBK bytes, so the expected values need the same
      // conversion; the keys are plain ASCII and need none.
      expected.push_back(Gbk(value));
    }
    EXPECT_EQ(ScriptValues(Gbk(c.text), c.key), expected) << c.description;
  }
}

TEST(ScriptValuesTest, GbkCharactersEndingInABackslashStayWhole) {
  // 乗 is 0x81 0x5C in GBK: its second byte is no escape.
  const Text character = "\x81\x5C";
  // Were the byte 0x5C taken for an escape, it would swallow the closing quote and the value of
  // "t" would run on into "u".
  const Text page = "{\"t\":\"" + character + "\",\"u\":\"x\"}";
  EXPECT_EQ(ScriptValues(page, "t"), std::vector<Text>{character});
  EXPECT_EQ(FirstScriptValue(page, "u"), Text("x"));
  // A missing key gives no value, which callers can tell from an empty one.
  EXPECT_EQ(FirstScriptValue(page, "v"), std::nullopt);
}

TEST(ScriptBlockTest, TheBracketsAfterTheKey) {
  // A bracket inside a string does not count: the "]" given as a value leaves the list open until
  // the real one. An occurrence followed by a string is passed, so "list":"text" gives way to the
  // later [1]. A block whose bracket or string never closes gives nothing, not the part read so
  // far.
  const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases = {
      {R"(a "list":[{"p":"1"},{"p":"]"}] b)", "list", R"([{"p":"1"},{"p":"]"}])"},
      {R"(x {"skuMap":{";1:1;":{"price":"5"}}} y)", "skuMap", R"({";1:1;":{"price":"5"}})"},
      {R"({"list":"text","list":[1]})", "list", "[1]"},
      {"priceRange:[[2, 80.00], [4, 75.00]];", "priceRange", "[[2, 80.00], [4, 75.00]]"},
      {R"({"list":[{"p":"1"})", "list", std::nullopt},
      {R"({"list":["never)", "list", std::nullopt},
      {"{}", "list", std::nullopt},
  };
  for (const auto& [text, key, block] : cases) {
    const std::optional<std::string_view> found = ScriptBlock(text, key);
    // The view is copied into a string so that it has the type of the expected value and prints
    // when the check fails.
    EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, block)
        << text;
  }
}

// A data object read whole: strict JSON and the script literals JSON refuses, within limits.
TEST(ScriptObjectTest, ReadsJsonAndScriptLiterals) {
  struct ObjectCase {
    std::string description;
    std::string text;  // UTF-8, read as GBK
    std::string key;
    bool read;
    std::string price;  // the "price" member of the object, when read
  };
  // The variable forms differ in what may stand between key and object: a colon, one "=" or
  // nothing. Two "=" are a comparison, so its {} is not taken. The member t: +new Date is no JSON,
  // yet it must not cost the object its price. Unclosed or mismatched brackets refuse the whole
  // object.
  const std::vector<ObjectCase> cases = {
      {"JSON", R"(x={"skuMap":{"price":"1.00","n":[1,2,{"a":null}]}})", "skuMap", true, "1.00"},
      {"bare keys, single quotes, trailing comma", "skuMap: {price: '2.00', n: [1, 2,],}", "skuMap",
       true, "2.00"},
      {"a bare expression", "skuMap: {t: +new Date, price: 3}", "skuMap", true, "3"},
      {"comments", "skuMap: {/* a */ price: '4' // b\n}", "skuMap", true, "4"},
      {"a variable", "var skuMap = {price: '5'};", "skuMap", true, "5"},
      {"right after the key", R"(skuMap{"price":"6"})", "skuMap", true, "6"},
      {"a \")\" of the page in a value", "skuMap: {name: \"杯(大\"\", price: '7'}", "skuMap", true,
       "7"},
      {"the first occurrence without an object is passed", "skuMap: null, skuMap: {price: '8'}",
       "skuMap", true, "8"},
      {"never ends", "skuMap: {price: '9', n: [1, 2", "skuMap", false, ""},
      {"a bracket that does not match", "skuMap: {price: '9']", "skuMap", false, ""},
      {"no such key", "{price: '9'}", "skuMap", false, ""},
      {"a comparison is no variable", "if (skuMap == {}) {}", "skuMap", false, ""},
  };
  for (const ObjectCase& c : cases) {
    const std::optional<ScriptNode> node = ScriptObject(Gbk(c.text), c.key);
    EXPECT_EQ(node.has_value(), c.read) << c.description;
    // EXPECT_EQ lets the test run on after a failure, so the node is tested again before it is
    // used.
    if (node && c.read) {
      const ScriptNode* price = node->Member("price");
      ASSERT_NE(price, nullptr) << c.description;
      // Scalar gives text for bare numbers too: price: 3 is compared as "3".
      EXPECT_EQ(price->Scalar(), c.price) << c.description;
    }
  }
}

TEST(ScriptObjectTest, DeepLargeAndLongObjectsAreNotRead) {
  // A hundred nested lists go past the default depth. Size is not the reason, since the longer
  // list below, with 2000 members, is read under the same defaults.
  const std::string deep = "o: " + std::string(100, '[') + std::string(100, ']');
  EXPECT_FALSE(ScriptObject(deep, "o"));
  EXPECT_TRUE(ScriptObject(deep, "o", {.mostBytes = 1 << 20, .mostDepth = 200, .mostNodes = 1000}));
  std::string wide = "o: [";
  for (int i = 0; i < 2000; ++i) {
    wide += "1,";
  }
  wide += "]";
  // Each refusal has one cause: here 2000 members exceed 1000 nodes while the bytes suffice, and
  // in the next check about 4000 bytes exceed 100 while the nodes suffice.
  EXPECT_FALSE(ScriptObject(wide, "o", {.mostBytes = 1 << 20, .mostDepth = 8, .mostNodes = 1000}));
  EXPECT_FALSE(ScriptObject(wide, "o", {.mostBytes = 100, .mostDepth = 8, .mostNodes = 10000}));
  EXPECT_TRUE(ScriptObject(wide, "o"));
}

TEST(ScriptObjectTest, MembersPastTheLimitAreReadAndCounted) {
  std::string wide = "o: [";
  // Kept whole, the list would hold 201 values: itself, and for each of the 50 members an object,
  // a list and two numbers. Ten members make 41, so the limit of 100 nodes is kept only if skipped
  // members do not count towards it.
  for (int i = 0; i < 50; ++i) {
    wide += "{a: [1, 2]},";
  }
  wide += "]";
  const std::optional<ScriptNode> node = ScriptObject(
      wide, "o", {.mostBytes = 1 << 20, .mostDepth = 8, .mostNodes = 100, .mostMembers = 10});
  ASSERT_TRUE(node);
  EXPECT_EQ(node->members.size(), 10u);
  // 50 members less the 10 kept; the count lets a caller report what was left out.
  EXPECT_EQ(node->skipped, 40u);
  // A member past the limit must still be well-formed.
  EXPECT_FALSE(ScriptObject("o: [1, 2, 3, {]", "o", {.mostMembers = 2}));
}

TEST(ScriptObjectTest, EveryObjectOfTheKeyInPageOrder) {
  // The two objects sit inside different parents, so the search must go on past the first one. The
  // last occurrence holds a number, no object, and adds nothing.
  const std::vector<ScriptNode> objects =
      ScriptObjects("a: {sku2info: {p: 1}}, b: {sku2info: {p: 2}}, sku2info: 3", "sku2info");
  // Stops the test before the indexing below could reach past the end.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].Member("p")->Scalar(), "1");
  EXPECT_EQ(objects[1].Member("p")->Scalar(), "2");
}

}  // namespace
}  // namespace kelvrane
