// Reading an item's facts (title, category, shop, location, price, properties, sale
// combinations, brand and model) out of its page text with fixed markers. The markers that
// differ by marketplace stand in marketplaces.cpp.
#pragma once

#include <string_view>
#include <vector>

#include "base/types.h"
#include "jobs/job_settings.h"
#include "jobs/marketplaces.h"
#include "jobs/window_state.h"

namespace kelvrane {

// The text after the first `start` in `text` up to the next `end`, the next `start` or the end
// of `text`, whichever comes first. Empty when `start` does not occur, ends `text`, or is
// followed directly by another `start` or by `end`. Scans GBK units like TextFind.
Text Cut(std::string_view text, std::string_view start, std::string_view end);

// `part` occurs in `text` (an empty `part` occurs nowhere).
bool Contains(std::string_view text, std::string_view part);

// The text up to the first `separator`, or the whole text when there is none.
Text FirstItem(std::string_view text, std::string_view separator);

// Whether the data package is made for this page: 选择框3 ticked, the page not a ladder-price
// page, and the address in 编辑框4 naming an item ("id=") or a 1688 item page. The controls
// are read as each test is made.
bool PassesPackageGate(const WindowState& state, const JobSettings& settings,
                       std::string_view pageText);

// 天猫 before 淘宝; every other page is taken as a 1688 page.
PageKind PageKindOf(std::string_view pageText);

// The kind by the host of the item address first: the 淘宝 and 天猫 item hosts (天猫 with its
// sub-hosts) and the 1688 item host setting; the markers of the page decide for other hosts.
PageKind PageKindOf(std::string_view address, std::string_view pageText,
                    const JobSettings& settings);

// The page title without the marketplaces' suffixes, "..." and every "-".
Text ItemTitle(std::string_view pageText, std::string_view tmallTitleSuffix);

struct CategoryAndShop {
  Text category;
  Text shopId;
};
CategoryAndShop ItemCategoryAndShop(std::string_view pageText, PageKind kind);

// The item's location; a 淘宝 page names a second document that holds it, which is fetched.
Text ItemLocation(std::string_view pageText, PageKind kind, const JobSettings& settings);

// The address of that second document, empty when the page kind names none or the page
// gives none.
Text LocationDocumentAddress(std::string_view pageText, PageKind kind);

struct ProvinceAndCity {
  Text province;  // the first 4 bytes of the location
  Text city;      // the last 4 bytes of the location
};
ProvinceAndCity SplitLocation(std::string_view location);

// The item's price; of a range "low - high" only the low end.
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

// Whether the address in 编辑框4 (read now) is a 1688 address, whose pages carry no sale
// combinations and no brand and model that the seller tool could use.
bool IsAlibaba1688Address(const WindowState& state, const JobSettings& settings);

}  // namespace kelvrane
