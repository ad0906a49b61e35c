// Reading an item's facts (title, category, shop, location, price, properties, sale
// combinations, brand and model) out of its page text with fixed markers. The markers that
// differ by marketplace stand in marketplaces.cpp.
#pragma once

#include <string_view>
#include <vector>

#include "base/types.h"
#include "pages/cut.h"
#include "pages/marketplaces.h"

namespace kelvrane {

// Markup text as it reads: tags removed, the common named references and the numeric ones
// decoded, each run of blanks one space, trimmed.
Text MarkupText(std::string_view markup);

// The page title without the marketplaces' suffixes (TitleSuffixOrder; `tmallTitleSuffix` for
// the one that is a build setting) and a trailing "...", trimmed; its own hyphens stay.
Text ItemTitle(std::string_view pageText, std::string_view tmallTitleSuffix);

// The item's title on a page of that kind: the <title> rule and the title forms of the
// marketplace's block (FactRules), in the block's order; the first that is a title (text
// without markup or {{...}} placeholders) goes without the same suffixes and "...".
Text ItemTitle(std::string_view pageText, PageKind kind, std::string_view tmallTitleSuffix);

struct CategoryAndShop {
  Text category;
  Text shopId;
};
// The category is digits: the categoryFirst cut, the block's category forms, then the
// category cut, the first that gives digits; empty when none does; "0" for a kind without a
// category cut.
CategoryAndShop ItemCategoryAndShop(std::string_view pageText, PageKind kind);

// The item's location. A 淘宝 page names a second document that holds it
// (LocationDocumentAddress): its caller fetches that and hands in its text (GBK), empty when
// there is none or its fetch failed; the other kinds read the page alone.
Text ItemLocation(std::string_view pageText, PageKind kind, std::string_view locationDocument);

// The address of that second document, empty when the page kind names none or the page
// gives none.
Text LocationDocumentAddress(std::string_view pageText, PageKind kind);

struct ProvinceAndCity {
  Text province;  // the first 4 bytes of the location
  Text city;      // the last 4 bytes of the location
};
ProvinceAndCity SplitLocation(std::string_view location);

// The seller's province and city: the location (ItemLocation) split by SplitLocation when it
// is a place name, else the first place that the block's place forms state ("浙江 金华",
// "浙江省金华市"), else both empty. Never markup.
ProvinceAndCity ItemPlace(std::string_view pageText, PageKind kind,
                          std::string_view locationDocument);

// The item's price; of a range "low - high" only the low end. When the price cut gives no
// number: the first number after a number marker, else the lowest price of the block's first
// price form that states one, else empty. A page whose price may be missing and that lacks
// the price marker gets "0" when no form states a price. Never a word.
Text ItemPrice(std::string_view pageText, PageKind kind);

struct PropertyPicture {
  Text valueId;
  Text address;
};

struct PropertyFacts {
  Text values;   // value ids, newest first, each followed by ";"; "0:0" without entries
  Text aliases;  // "id:name;" for the entries with a name, newest first
  std::vector<PropertyPicture> pictures;  // in page order
};
PropertyFacts ReadProperties(std::string_view pageText);

// "price:stock::key;" per combination, newest first; empty without "skuMap".
Text SaleCombinations(std::string_view pageText);

// "brand;型号;model;", references decoded; the brand part alone when there is no model.
Text BrandAndModel(std::string_view pageText);

}  // namespace kelvrane
