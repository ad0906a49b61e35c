// Every marketplace block against its example page (fixtures/<name>.html, written for these
// tests): the page kind, the description address, the main pictures (of the first picture
// phase and of the data package) and the facts. A new block needs its example page and its row
// below, and this test holds it to both.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "page_fixture.h"
#include "pages/description_addresses.h"
#include "pages/item_address.h"
#include "pages/item_facts.h"
#include "pages/main_picture_addresses.h"
#include "pages/marketplaces.h"
#include "pages/package_main_pictures.h"
#include "pages/picture_addresses.h"
#include "settings.h"

namespace kelvrane {
namespace {

struct Expected {
  std::string title;  // UTF-8
  std::string description;
  std::vector<std::string> mainPictures;
  std::vector<std::string> packagePictures;  // where the data package fetches its main pictures
  std::string location;                      // UTF-8
  std::string price;
};

const std::map<std::string, Expected>& ExpectedByBlock() {
  static const std::map<std::string, Expected> expected = {
      {"taobao",
       {"示例保温杯 500毫升",
        "https://desc.example.test/taobao/1001.js",
        {"https://img.example.test/bao/a1.jpg", "https://img.example.test/bao/a2.jpg"},
        {"https://img.example.test/bao/a1.jpg", "https://img.example.test/bao/a2.jpg"},
        "浙江杭州",
        "39.90"}},
      {"tmall",
       {"示例连衣裙 夏季",
        "https://desc.example.test/tmall/2002.htm",
        {"https://img.example.test/mao/b1.jpg", "https://img.example.test/mao/b2.jpg",
         "https://img.example.test/mao/b3.jpg"},
        {"https://img.example.test/mao/b1.jpg", "https://img.example.test/mao/b2.jpg"},
        "广东深圳",
        "128.00"}},
      {"alibaba1688",
       {"示例收纳盒 加厚",
        "https://desc.example.test/1688/3003.js",
        {"https://img.example.test/ali/c1.jpg", "https://img.example.test/ali/c2.jpg"},
        {"https://img.example.test/ali/c1.jpg", "https://img.example.test/ali/c2.jpg"},
        "浙江义乌",
        "12.50"}},
  };
  return expected;
}

// The example page as the harvest reads it: declared UTF-8, it becomes GBK Text.
Text ExamplePage(std::string_view name) {
  return test::FixturePageText(std::string(name) + ".html");
}

TEST(MarketplaceExamplesTest, EveryBlockReadsItsExamplePage) {
  const Text itemHost1688 = Utf8ToGbk(settings::k1688ItemHost);
  const Text tmallTitleSuffix = Utf8ToGbk(settings::kTmallTitleSuffix);
  std::vector<PageKind> kinds;
  for (const Marketplace* block : Marketplaces()) {
    SCOPED_TRACE(std::string(block->name));
    const auto expected = ExpectedByBlock().find(std::string(block->name));
    ASSERT_NE(expected, ExpectedByBlock().end()) << "no expectations for the block";
    const Text page = ExamplePage(block->name);
    ASSERT_FALSE(page.empty()) << "no example page for the block";
    kinds.push_back(block->kind);

    EXPECT_EQ(&MarketplaceOf(block->kind), block);
    EXPECT_EQ(PageKindOf(page), block->kind);
    EXPECT_EQ(PageKindOf(block->exampleAddress, page, itemHost1688), block->kind);
    // The item host alone decides, whatever the page holds.
    EXPECT_EQ(PageKindOf(block->exampleAddress, "", itemHost1688), block->kind);
    // The block's own address rules: its example address names an item of the block, by the
    // block's id rule, and reads as its desktop page; the job folder and the data package's
    // gate go by that id.
    const ItemAddress item = ReadItemAddress(block->exampleAddress, {.itemHost1688 = itemHost1688});
    EXPECT_EQ(item.kind, AddressKind::ItemPage);
    EXPECT_EQ(item.marketplace, block);
    ASSERT_TRUE(item.itemId.has_value());
    EXPECT_FALSE(item.itemId->empty());
    EXPECT_EQ(item.address, block->exampleAddress);
    EXPECT_FALSE(block->addresses.desktopPath.empty());

    EXPECT_EQ(DescriptionAddresses(page, block->exampleAddress),
              std::vector<Text>{expected->second.description});
    EXPECT_TRUE(LocatedAddress(page, block->description).has_value());

    std::vector<Text> pictures;
    for (const MainPicture& picture :
         MainPictureAddresses(page, DocumentScheme(block->exampleAddress))) {
      pictures.push_back(picture.address);
      EXPECT_EQ(picture.kind, ".jpg") << picture.address;
    }
    EXPECT_EQ(pictures, expected->second.mainPictures);
    std::vector<Text> packagePictures;
    for (const PackageMainPicture& picture :
         PackageMainPictures(page, DocumentScheme(block->exampleAddress))) {
      packagePictures.push_back(picture.fetchAddress);
    }
    EXPECT_EQ(packagePictures, expected->second.packagePictures);

    EXPECT_EQ(GbkToUtf8(ItemTitle(page, tmallTitleSuffix)), expected->second.title);
    const CategoryAndShop categoryAndShop = ItemCategoryAndShop(page, block->kind);
    EXPECT_FALSE(categoryAndShop.category.empty());
    EXPECT_FALSE(categoryAndShop.shopId.empty());
    EXPECT_EQ(ItemLocation(page, block->kind, ""), Gbk(expected->second.location));
    EXPECT_EQ(ItemPrice(page, block->kind), expected->second.price);
    const PropertyFacts properties = ReadProperties(page);
    EXPECT_NE(properties.values, "0:0");
    EXPECT_FALSE(properties.aliases.empty());
  }
  // One block for each kind.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(std::adjacent_find(kinds.begin(), kinds.end()), kinds.end());
}

}  // namespace
}  // namespace kelvrane
